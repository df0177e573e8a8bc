// A stand-in for the on-screen keyboard program: a script in a private
// folder that writes one line each time it is started, installed as the
// program the dialogs raise with the keyboard option on. The option and the
// program are put back when it is removed (or goes).
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>

#include "kit/ui/Companions.h"
#include "tests/ui/TempJobFolder.h"
#include "tests/ui/UiTestSupport.h"

namespace uitest {

class FakeKeyboard {
public:
    FakeKeyboard() = default;
    FakeKeyboard(const FakeKeyboard&) = delete;
    FakeKeyboard& operator=(const FakeKeyboard&) = delete;
    ~FakeKeyboard() { Remove(); }

    // Writes the script and turns the keyboard option on; false when the
    // folder could not be made.
    bool Install()
    {
        if (!m_folder.Make("keys")) return false;
        const std::string program = m_folder.Path("fake-tapboard");
        m_out = m_folder.Path("started.txt");
        std::ofstream(program) << "#!/bin/sh\necho started >> '" << m_out << "'\n";
        ::chmod(program.c_str(), 0755);
        kit::SetKeyboardProgramForTesting(program);
        kit::SetKeyboardOption(1);
        m_installed = true;
        return true;
    }
    // The keyboard option off and the program the program's own again.
    void Remove()
    {
        if (!m_installed) return;
        kit::SetKeyboardOption(0);
        kit::SetKeyboardProgramForTesting("");
        m_installed = false;
    }

    // How many times the script has been started.
    int Starts() const
    {
        std::ifstream in(m_out);
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
    // Pumps events (10 ms a try) until it has been started n times.
    bool WaitForStarts(int n, int tries) const
    {
        for (int i = 0; i < tries && Starts() < n; ++i) Pump(std::chrono::milliseconds(10));
        return Starts() >= n;
    }

private:
    TempJobFolder m_folder;
    std::string m_out;
    bool m_installed = false;
};

}  // namespace uitest
