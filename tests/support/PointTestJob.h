// A job for the point database tests: a compound file in a private temporary
// folder holding a "database" stream, with a layer table, an attribute table
// and a point database opened on it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/AttributeTable.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives empty Bytes, not a test failure, so a wrong name shows up
// only in what the test checks later.
inline Bytes ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(BRANTLOW_TEST_DATA) + "/points/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline Bytes StreamBytes(platform::Stream& stream)
{
    Bytes bytes(stream.Size());
    stream.Seek(0);
    // Cut to the count Read returned, so a short read leaves no zero bytes at the end.
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    return bytes;
}

inline void SetStreamBytes(platform::Stream& stream, const Bytes& bytes)
{
    // Emptied first: otherwise bytes shorter than the old content would leave its tail behind
    // them.
    stream.SetSize(0);
    stream.Seek(0);
    if (!bytes.empty()) stream.Write(bytes.data(), bytes.size());
}

class PointTestJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brantlow-points-XXXXXX").string();
        // mkdtemp puts the real name over the X's in place, so from here on pattern holds the
        // folder's path.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern + "/";
        auto job = platform::Storage::CreateFile(m_folder + "job.qrvdat");
        ASSERT_TRUE(job);
        m_job = job.handle;
        auto stream = m_job->CreateStream("database");
        ASSERT_TRUE(stream);
        m_stream = stream.handle;
    }

    void TearDown() override
    {
        // The layer table lets go of the database before it detaches, and the stream and storage
        // close before their folder is deleted.
        m_layers.SetPointDatabase(nullptr);
        m_points.Detach();
        m_stream.reset();
        m_job.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Opens the database on the stream as the job reader does.
    void Open(const Bytes& initial = {})
    {
        SetStreamBytes(*m_stream, initial);
        // A failed assertion leaves only this method, not the calling test, and the two tables
        // below then stay unconnected.
        ASSERT_TRUE(m_points.Open(m_job.get(), m_stream.get(), &m_layers, "", m_folder, "job",
                                  CPointDatabase::kAllFields));
        m_layers.SetPointDatabase(&m_points);
        m_points.SetAttributeTable(&m_attributes);
    }

    // designHeight comes last here but before resort in AddPoint, so a test that sets it must also
    // give resort and code.
    int Add(int number, double x, double y, float height = 1e15f, bool resort = false,
            const std::string& code = "", float designHeight = 1e15f)
    {
        return m_points.AddPoint("0", number, x, y, height, code, "", 0, 1e15f, 1e15f, designHeight,
                                 0, resort);
    }

    // Calls the given getter for each index from 0, so element p belongs to point p; an empty
    // database gives an empty vector.
    std::vector<int> Column(std::int32_t (CPointDatabase::*get)(std::int32_t) const) const
    {
        std::vector<int> column;
        for (int p = 0; p < m_points.GetCount(); ++p) column.push_back((m_points.*get)(p));
        return column;
    }

    std::string m_folder;
    std::shared_ptr<platform::Storage> m_job;
    std::shared_ptr<platform::Stream> m_stream;
    CLayerTable m_layers;
    CAttributeTable m_attributes;
    // Declared after the tables, stream and storage it was opened with, so it is destroyed before
    // them.
    CPointDatabase m_points;
    platform::ScopedPrompt m_prompt;
};
