#pragma once
// Text between the program (UTF-8 in std::string) and Qt (QString).
#include <QString>
#include <string>

namespace ui {

inline QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

inline std::string S(const QString& s) {
  return s.toUtf8().toStdString();
}

}  // namespace ui
