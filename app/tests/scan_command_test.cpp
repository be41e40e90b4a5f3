// `velmor scan` in virtual time: what it needs stored, its lines and CSV file, and its exit status.
#include "app/scan_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "state/state_files.h"
#include "testing/virtual_sensors.h"

namespace app {
namespace {

// Runs the scan command in process, in virtual time, against virtual sensors attached to the app
// world; out and err capture what it prints.
struct ScanCommandTest : ::testing::Test {
  vtest::AppWorld w;
  vtest::VirtualSensors sensors{w};
  Options options;
  std::ostringstream out, err;

  // Per the tests below, port index n reads back as COM(n+1), so StoreModbus(1) stores COM2.
  void StoreModbus(int port_index) {
    ASSERT_TRUE(WriteCommunicationMode(
        w.dir.path() + "/" + kCommunicationModeIni,
        static_cast<uint8_t>(transport::NumberOfChannel(transport::kModeModbus))));
    CommParameters p;
    p.mode = transport::NumberOfChannel(transport::kModeModbus);
    p.port_index = port_index;
    p.address = 1;
    p.baud_index = 3;  // 9600
    ASSERT_TRUE(WriteCommParameters(w.dir.path() + "/" + kCommParameterIni, p));
  }
  int Run() { return RunScanCommand(options, w.context, w.toolkit, out, err); }
};

TEST_F(ScanCommandTest, ListsTheSensorsAndWritesTheCsvFile) {
  StoreModbus(1);
  sim::ModbusFrontend& line = sensors.ModbusLine(2);
  // Address 2 gets one sensor of type 4, and address 5 gets two, which makes the collision.
  sensors.OnModbus(line, 4, 2);
  sensors.OnModbus(line, 4, 5);
  sensors.OnModbus(line, 4, 5);
  options.scan_first = 1;
  options.scan_last = 6;
  options.scan_csv = w.dir.path() + "/line.csv";
  EXPECT_EQ(Run(), 0) << err.str();
  std::istringstream lines(out.str());
  std::string first, second, more;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(first.rfind("Address 2: type 4, S/N ", 0), 0u) << first;
  EXPECT_NE(first.find("firmware 6.0, Analog Module with Modbus"), std::string::npos) << first;
  EXPECT_EQ(second,
            "Address 5: collision: two or more sensors answer at this address (their replies "
            "garble each other); connect them one at a time and give each its own address");
  // Silent addresses 1, 3, 4 and 6 add no lines.
  EXPECT_FALSE(std::getline(lines, more));
  // The collision is not counted among the sensors.
  EXPECT_EQ(err.str(), "velmor: 1 sensor on COM2 at 9600 baud, 8,E,1, addresses 1 to 6\n");
  std::ifstream csv(options.scan_csv);
  std::string header, row2, row5;
  std::getline(csv, header);
  std::getline(csv, row2);
  std::getline(csv, row5);
  // CSV rows end in CR LF, and getline strips only the LF, so each read line keeps its '\r'.
  EXPECT_EQ(header,
            "Address,Status,Device type,Serial number,Device name,Firmware,Option module\r");
  EXPECT_EQ(row2.rfind("2,ok,4,", 0), 0u) << row2;
  // A collision row leaves every field after the status empty.
  EXPECT_EQ(row5, "5,collision,,,,,\r");
}

// The first run has no stored channel; after storing one, the run still exits with 1 because
// nothing answers.
TEST_F(ScanCommandTest, ExitsWithOneWhenNothingAnswersOrNoModbusChannelIsStored) {
  sensors.ModbusLine(2);
  options.scan_first = 1;
  options.scan_last = 3;
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(err.str().find("no Modbus channel stored"), std::string::npos) << err.str();
  StoreModbus(1);
  // err is cleared between runs, while out is still empty from the first run.
  err.str("");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "velmor: 0 sensors on COM2 at 9600 baud, 8,E,1, addresses 1 to 3\n");
}

// On a stored HART channel the scan is the 16-address search: a line per sensor with its long
// address.
TEST_F(ScanCommandTest, ListsTheSensorsOfAStoredHartLine) {
  sim::HartFrontend& line = sensors.HartLine(3);
  sensors.OnHart(line, 0);
  sensors.OnHart(line, 9);
  ASSERT_TRUE(WriteCommunicationMode(
      w.dir.path() + "/" + kCommunicationModeIni,
      static_cast<uint8_t>(transport::NumberOfChannel(transport::kModeHart))));
  CommParameters p;
  p.mode = transport::NumberOfChannel(transport::kModeHart);
  p.port_index = 2;
  p.hart_preambles = 5;
  ASSERT_TRUE(WriteCommParameters(w.dir.path() + "/" + kCommParameterIni, p));
  // No range is set, because the HART scan searches its 16 polling addresses.
  EXPECT_EQ(Run(), 0) << err.str();
  std::istringstream lines(out.str());
  std::string first, second, more;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(first.rfind("Polling address 0: long address ", 0), 0u) << first;
  // The long address is printed as exactly 10 characters.
  EXPECT_EQ(first.size(), std::string("Polling address 0: long address ").size() + 10);
  EXPECT_EQ(second.rfind("Polling address 9: long address ", 0), 0u) << second;
  EXPECT_FALSE(std::getline(lines, more));
  EXPECT_NE(err.str().find("2 sensors on the HART line of COM3"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace app
