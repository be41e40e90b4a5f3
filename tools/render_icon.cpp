// Renders the application icon, as the program draws it, into an icon theme folder:
// DIR/NxN/apps/velmor.png for the usual sizes. The package build installs DIR as hicolor.
//
//   render_icon DIR
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ui/qt/app_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: render_icon DIR\n");
    return 2;
  }
  // Drawing into an image needs no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string n = std::to_string(size);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / (n + "x" + n) / "apps";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string file = (folder / "velmor.png").string();
    if (ec || !ui::AppIconImage(size).save(QString::fromStdString(file), "PNG")) {
      std::fprintf(stderr, "render_icon: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
