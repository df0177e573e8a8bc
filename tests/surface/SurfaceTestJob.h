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

// Rewinds first, so the result does not depend on where an earlier read or write left the stream,
// then cuts the buffer to the count Read returned.
inline Bytes ReadStreamBytes(platform::Stream& stream)
{
    Bytes bytes(stream.Size());
    stream.Seek(0);
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    return bytes;
}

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
        // mkdtemp creates the folder and overwrites the six X's in place, so pattern holds the
        // real name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern + "/";
        auto job = platform::Storage::CreateFile(folder_ + "job.qrvdat");
        ASSERT_TRUE(job);
        job_ = job.handle;
        auto stream = job_->CreateStream("database");
        ASSERT_TRUE(stream);
        stream_ = stream.handle;
        auto surface = job_->CreateStorage("surface");
        ASSERT_TRUE(surface);
        surface_ = surface.handle;
        ASSERT_TRUE(points_.Open(job_.get(), stream_.get(), &layers_, "", folder_, "job",
                                 CPointDatabase::kAllFields));
        // The tables are linked only once the database is open; TearDown takes this link off
        // first.
        layers_.SetPointDatabase(&points_);
        points_.SetAttributeTable(&attributes_);
    }

    void TearDown() override
    {
        // The layer table lets go of the points, and the points are detached, before the storage
        // and stream they were opened on as raw pointers are released.
        layers_.SetPointDatabase(nullptr);
        points_.Detach();
        surface_.reset();
        stream_.reset();
        job_.reset();
        // With an error code, remove_all reports a failed removal there instead of throwing out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Leaves the design height at 1e15, the value height queries also return where there is no
    // surface. Call Index after the last Add, before triangles are added by point number.
    int Add(int number, double x, double y, float height = 0.0f, float designHeight = 1e15f,
            const std::string& code = "", std::uint8_t flags = 0, const std::string& layer = "0")
    {
        return points_.AddPoint(layer, number, x, y, height, code, "", 0, 1e15f, 1e15f,
                                designHeight, flags, false);
    }

    void Index() { points_.RebuildIndexes(nullptr); }

    // A model bound to this job.
    void Bind(Basetri& model)
    {
        model.SetStorage(surface_.get(), "", folder_, "job");
        model.SetPointDatabase(&points_);
    }

    // The cast picks the Basetri overload; without it this function would call itself without end.
    void Bind(FormTri& model)
    {
        Bind(static_cast<Basetri&>(model));
        model.SetDocument({&points_, &attributes_, &layers_});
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

    // Ends with a slash, so file names are appended directly.
    std::string folder_;
    std::shared_ptr<platform::Storage> job_;
    std::shared_ptr<platform::Stream> stream_;
    std::shared_ptr<platform::Storage> surface_;
    CLayerTable layers_;
    CAttributeTable attributes_;
    CPointDatabase points_;
    platform::ScopedPrompt prompt_;
};
