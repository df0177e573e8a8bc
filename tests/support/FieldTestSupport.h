// Small builders of grading fields for the field tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fields/Field.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

namespace fieldtest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Fixture(const std::string& name)
{
    std::ifstream in(std::string(BRANTLOW_TEST_DATA) + "/fields/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Adds a closed polygon as one section (new vertices and links); returns the
// section's index.
inline int AddPolygonSection(CField& field, const std::vector<std::pair<double, double>>& corners)
{
    std::vector<int> v;
    for (const auto& [x, y] : corners) v.push_back(field.AddVertex(x, y));
    std::vector<std::uint16_t> links;
    for (std::size_t k = 0; k < v.size(); ++k)
        links.push_back(static_cast<std::uint16_t>(field.AddLink(v[k], v[(k + 1) % v.size()])));
    const int s = field.AddSection(links);
    field.SetSectionDefaults();
    return s;
}

inline int AddRectangle(CField& field, double x0, double y0, double x1, double y1)
{
    return AddPolygonSection(field, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Every test gets its own prompt and settings.
class FieldTest : public ::testing::Test {
protected:
    FieldTest() : m_settings(std::make_shared<platform::MemorySettings>())
    {
        platform::SetCurrentSettings(m_settings);
    }
    ~FieldTest() override { platform::SetCurrentSettings(nullptr); }

    platform::ScriptedPrompt& Prompt() { return *m_prompt.Scripted(); }

    platform::ScopedPrompt m_prompt;
    std::shared_ptr<platform::MemorySettings> m_settings;
};

}  // namespace fieldtest
