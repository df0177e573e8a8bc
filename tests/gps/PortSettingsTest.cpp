// What a port's stored settings open it with.
#include "gps/PortSettings.h"

#include <gtest/gtest.h>

using platform::Handshake;

TEST(PortSettings, StoredIndexesBecomeTheLineSettings)
{
    struct Case {
        std::array<short, 6> values;
        std::string device;
        const char* path;
        int baud, dataBits, parity, stopBits;
        Handshake handshake;
    };
    const Case cases[] = {
        // The defaults: 2400 baud, 7 bits, even parity, one stop bit, XON/XOFF, COM1.
        {{4, 0, 1, 0, 0, 0}, "", "/dev/ttyS0", 2400, 7, 1, 0, Handshake::XonXoff},
        {{11, 1, 0, 1, 2, 3}, "", "/dev/ttyS3", 230400, 8, 0, 2, Handshake::None},
        {{10, 1, 2, 0, 1, 0}, "/dev/ttyUSB0", "/dev/ttyUSB0", 115200, 8, 2, 0, Handshake::Hardware},
        // The ways of talking the line does not control run without flow control.
        {{5, 1, 0, 0, 3, 0}, "", "/dev/ttyS0", 4800, 8, 0, 0, Handshake::None},
        {{5, 1, 0, 0, 5, 0}, "", "/dev/ttyS0", 4800, 8, 0, 0, Handshake::None},
        // Out of range: 9600, eight bits, the first port.
        {{12, 5, 9, 7, 9, 300}, "", "/dev/ttyS0", 9600, 8, 0, 0, Handshake::None},
        {{-1, -1, -1, -1, -1, -1}, "", "/dev/ttyS0", 9600, 8, 0, 0, Handshake::None},
    };
    for (const Case& c : cases) {
        gps::SerialSettings s;
        s.values = c.values;
        s.device = c.device;
        const gps::PortChoice p = gps::PortOfSettings(s);
        EXPECT_EQ(p.device, c.path);
        EXPECT_EQ(p.params.baud, c.baud);
        EXPECT_EQ(p.params.dataBits, c.dataBits);
        EXPECT_EQ(p.params.parity, c.parity);
        EXPECT_EQ(p.params.stopBits, c.stopBits);
        EXPECT_EQ(p.params.handshake, c.handshake);
    }
}
