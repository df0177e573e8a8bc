// A job for the surface tests: a compound file in a private temporary folder
// with a "database" stream and a "surface" storage, a layer table, an
// attribute table and a point database opened on it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/AttributeTable.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"
#include "surface/FormTri.h"

using Bytes = std::vector<std::uint8_t>;

// The buffer is sized from Size() and then cut to the count Read returns, so a short read leaves
// no zero bytes at the end. The stream is rewound first and its position is not put back, so a
// caller in the middle of a stream must seek again.
inline Bytes ReadStreamBytes(platform::Stream& stream)
{
    Bytes bytes(stream.Size());
    stream.Seek(0);
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    return bytes;
}

// A file that cannot be opened gives an empty vector, the same as an empty file, so a test that
// must tell them apart has to check that the file exists.
inline Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class SurfaceTestJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brantlow-surface-XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, so the pattern has to be a writable
        // string and is the folder's path only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern + "/";
        auto job = platform::Storage::CreateFile(m_folder + "job.qrvdat");
        ASSERT_TRUE(job);
        m_job = job.handle;
        auto stream = m_job->CreateStream("database");
        ASSERT_TRUE(stream);
        m_stream = stream.handle;
        auto surface = m_job->CreateStorage("surface");
        ASSERT_TRUE(surface);
        m_surface = surface.handle;
        ASSERT_TRUE(m_points.Open(m_job.get(), m_stream.get(), &m_layers, "", m_folder, "job",
                                  CPointDatabase::kAllFields));
        m_layers.SetPointDatabase(&m_points);
        m_points.SetAttributeTable(&m_attributes);
    }

    void TearDown() override
    {
        // The layer table lets go of the points and the point database is detached while the
        // storage and stream they were opened on still exist. The handles go next, the job last,
        // and then the folder. The error_code form keeps a failed removal from throwing out of the
        // teardown.
        m_layers.SetPointDatabase(nullptr);
        m_points.Detach();
        m_surface.reset();
        m_stream.reset();
        m_job.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // The 1e15f defaults stand for heights that are not there, so a point added without a
    // designHeight has only its natural height.
    int Add(int number, double x, double y, float height = 0.0f, float designHeight = 1e15f,
            const std::string& code = "", std::uint8_t flags = 0, const std::string& layer = "0")
    {
        return m_points.AddPoint(layer, number, x, y, height, code, "", 0, 1e15f, 1e15f,
                                 designHeight, flags, false);
    }

    // Called after the last Add and before points are looked up by number or a model is bound to
    // them.
    void Index() { m_points.RebuildIndexes(nullptr); }

    // A model bound to this job.
    void Bind(Basetri& model)
    {
        model.SetStorage(m_surface.get(), "", m_folder, "job");
        model.SetPointDatabase(&m_points);
    }

    void Bind(FormTri& model)
    {
        // The cast picks the Basetri overload; without it this call would choose itself and
        // recurse without end.
        Bind(static_cast<Basetri&>(model));
        model.SetDocument({&m_points, &m_attributes, &m_layers});
    }

    // A surface taking every point.
    static FormSurfaceParams Everything(int kind = 0, int number = 1)
    {
        FormSurfaceParams s;
        s.kind = kind;
        s.number = number;
        s.minPointDistance = 0.001f;
        return s;
    }

    std::string m_folder;
    std::shared_ptr<platform::Storage> m_job;
    std::shared_ptr<platform::Stream> m_stream;
    std::shared_ptr<platform::Storage> m_surface;
    CLayerTable m_layers;
    CAttributeTable m_attributes;
    CPointDatabase m_points;
    platform::ScopedPrompt m_prompt;
};
