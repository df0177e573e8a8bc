// The machine's serial devices as the port settings list them, from a made-up
// /dev and /sys tree.
#include "gps/SerialPorts.h"

#include "platform/Settings.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using gps::ReadSerialSettings;
using gps::SerialSettings;
using gps::WriteSerialSettings;

namespace fs = std::filesystem;

namespace {

class SerialPorts : public testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "serialports-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        dev = root + "/dev/";
        sys = root + "/sys/";
        fs::create_directories(dev + "serial/by-id");
        fs::create_directories(sys + "class/tty");
    }
    void TearDown() override { fs::remove_all(root); }

    void Touch(const std::string& path) { std::ofstream(path).put('\n'); }
    // An on-board port with its kernel entry; type 0 is a port with nothing behind it.
    void OnBoard(int n, int type)
    {
        Touch(dev + "ttyS" + std::to_string(n));
        const std::string base = sys + "class/tty/ttyS" + std::to_string(n) + "/";
        fs::create_directories(base + "device");
        std::ofstream(base + "type") << type << "\n";
    }

    std::string root, dev, sys;
};

TEST_F(SerialPorts, ListsRealPortsAdaptersAndStableNames)
{
    OnBoard(0, 4);
    OnBoard(1, 0);  // listed by the kernel, no hardware
    OnBoard(10, 4);
    OnBoard(2, 4);
    Touch(dev + "ttyUSB10");
    Touch(dev + "ttyUSB2");
    Touch(dev + "ttyACM0");
    Touch(dev + "ttyUSBx");  // not a numbered device
    Touch(dev + "tty5");
    fs::create_symlink("../../ttyUSB2", dev + "serial/by-id/usb-FTDI_GPS_A1-if00-port0");

    const auto devices = gps::ListSerialDevices(dev, sys);
    std::vector<std::string> paths, labels;
    for (const auto& d : devices) {
        paths.push_back(d.path);
        labels.push_back(d.label);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{dev + "ttyS0", dev + "ttyS2", dev + "ttyS10",
                                               dev + "ttyUSB2", dev + "ttyUSB10", dev + "ttyACM0",
                                               dev + "serial/by-id/usb-FTDI_GPS_A1-if00-port0"}));
    EXPECT_EQ(labels.front(), dev + "ttyS0 (COM1)");
    EXPECT_EQ(labels.back(), "usb-FTDI_GPS_A1-if00-port0 (ttyUSB2)");
    EXPECT_EQ(devices[1].connector, 2);
    EXPECT_EQ(devices[3].connector, -1);
}

TEST_F(SerialPorts, NothingThereGivesAnEmptyList)
{
    EXPECT_TRUE(gps::ListSerialDevices(root + "/none/", root + "/none/").empty());
}

TEST_F(SerialPorts, ChosenDeviceKeepsTheStoredNumbersMeaning)
{
    auto memory = std::make_shared<platform::MemorySettings>();
    platform::SetCurrentSettings(memory);

    // A stored number alone means the on-board port of that number.
    memory->SetInt("Comms1", "Connector", 2);
    SerialSettings s = ReadSerialSettings("Comms1");
    EXPECT_EQ(gps::DeviceOfSettings(s), "/dev/ttyS2");

    // A USB adapter is kept by its path, the number stays.
    gps::SerialDevice usb{"/dev/serial/by-id/usb-gps", "usb-gps", -1};
    gps::ChooseDevice(s, usb);
    WriteSerialSettings("Comms1", s);
    EXPECT_EQ(memory->GetInt("Comms1", "Connector", -1), 2);
    EXPECT_EQ(memory->GetString("Comms1", "Device", ""), "/dev/serial/by-id/usb-gps");
    EXPECT_EQ(gps::DeviceOfSettings(ReadSerialSettings("Comms1")), "/dev/serial/by-id/usb-gps");

    // Choosing an on-board port again goes back to the number alone.
    gps::SerialDevice com4{"/dev/ttyS3", "/dev/ttyS3 (COM4)", 3};
    gps::ChooseDevice(s, com4);
    WriteSerialSettings("Comms1", s);
    EXPECT_EQ(memory->GetInt("Comms1", "Connector", -1), 3);
    EXPECT_EQ(memory->GetString("Comms1", "Device", "x"), "");
    EXPECT_EQ(gps::DeviceOfSettings(ReadSerialSettings("Comms1")), "/dev/ttyS3");

    // A section that never had a device gets none written.
    WriteSerialSettings("Comms2", ReadSerialSettings("Comms2"));
    EXPECT_FALSE(memory->HasValue("Comms2", "Device"));
    platform::SetCurrentSettings(nullptr);
}

TEST_F(SerialPorts, ListPortsTriesEachPortAndMarksTheOnesInUse)
{
    ptytest::PtyPair free, busy;
    ASSERT_TRUE(free.Open());
    ASSERT_TRUE(busy.Open());
    ptytest::HeldByAnotherProcess other(busy.Path());
    ASSERT_TRUE(other.Held());
    fs::create_symlink(free.Path(), dev + "ttyUSB0");
    fs::create_symlink(busy.Path(), dev + "ttyUSB1");
    fs::create_symlink(root + "/unplugged", dev + "ttyUSB2");
    fs::create_symlink("../../ttyUSB1", dev + "serial/by-id/usb-GPS-port0");

    EXPECT_EQ(platform::ProbePort(dev + "ttyUSB0"), platform::PortAvailability::Available);
    EXPECT_EQ(platform::ProbePort(dev + "ttyUSB1"), platform::PortAvailability::Busy);
    EXPECT_EQ(platform::ProbePort(dev + "ttyUSB2"), platform::PortAvailability::Missing);
    EXPECT_EQ(
        gps::ListPortsReport(gps::ListSerialDevices(dev, sys)),
        "List of available COM ports\r\n"
        "Comm port " +
            dev +
            "ttyUSB0 found\r\n"
            "Comm port " +
            dev +
            "ttyUSB1 found Not available - may already be in use\r\n"
            "Comm port usb-GPS-port0 (ttyUSB1) found Not available - may already be in use\r\n");
    // Trying a port leaves it as it was: the receiver's bytes still come.
    termios raw{};
    ASSERT_EQ(::tcgetattr(free.Terminal(), &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(free.Terminal(), TCSANOW, &raw), 0);
    ASSERT_TRUE(free.Write("$GPGGA\r\n"));
    char got[16] = {};
    pollfd p{free.Terminal(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    EXPECT_EQ(::read(free.Terminal(), got, sizeof got), 8);
    // Nothing that answers: nothing listed.
    EXPECT_EQ(gps::ListPortsReport({{dev + "ttyUSB2", "gone", -1}}), "");
}

}  // namespace
