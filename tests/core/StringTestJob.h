// A small job for the string tests: a compound file in a private temporary
// folder holding a "database" stream, its point database and layer table,
// and a store bound to both.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "platform/Storage.h"

class StringTestJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brantlow-strings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        auto job = platform::Storage::CreateFile(folder_ + "/job.qrvdat");
        ASSERT_TRUE(job);
        job_ = job.handle;
        auto stream = job_->CreateStream("database");
        ASSERT_TRUE(stream);
        stream_ = stream.handle;
        ASSERT_TRUE(points_.Open(job_.get(), stream_.get(), &layers_, "", folder_ + "/", "job",
                                 CPointDatabase::kAllFields));
        layers_.SetPointDatabase(&points_);
        store_.SetPointDatabase(&points_);
    }

    void TearDown() override
    {
        layers_.SetPointDatabase(nullptr);
        points_.Detach();
        stream_.reset();
        job_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Adds point `number` at (x, y) and returns its record index.
    int Point(int number, double x, double y, double height = 0, double chainage = 0,
              const std::string& description = "", const std::string& layer = "0",
              double designHeight = 1e15)
    {
        return points_.AddPoint(layer, number, x, y, static_cast<float>(height), "", description, 0,
                                static_cast<float>(chainage), 0, static_cast<float>(designHeight),
                                0, true);
    }

    // Appends a string of the given point numbers (all plain vertices).
    int String(const std::string& name, std::initializer_list<int> numbers)
    {
        const int i = store_.AddStringEx(name, 0, 0, 1, 1, "", 1, 0, "");
        for (int n : numbers) store_.AddVertex(n, kVertexPlain);
        return i;
    }

    // A string with explicit vertex types: pairs of point number and type.
    int TypedString(const std::string& name, std::initializer_list<std::pair<int, int>> vertices)
    {
        const int i = store_.AddStringEx(name, 0, 0, 1, 1, "", 1, 0, "");
        for (auto [n, type] : vertices) store_.AddVertex(n, type);
        return i;
    }

    std::vector<int> Points(int i) const
    {
        std::vector<int> out;
        for (int j = 0; j < store_.GetVertexCount(i); ++j)
            out.push_back(store_.GetVertexPoint(i, j));
        return out;
    }

    bool Live(int number) const { return points_.FindPoint(number) >= 0; }

    std::string folder_;
    std::shared_ptr<platform::Storage> job_;
    std::shared_ptr<platform::Stream> stream_;
    CLayerTable layers_;
    CPointDatabase points_;
    CStringStore store_;
};
