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
        m_folder = pattern;
        auto job = platform::Storage::CreateFile(m_folder + "/job.qrvdat");
        ASSERT_TRUE(job);
        m_job = job.handle;
        auto stream = m_job->CreateStream("database");
        ASSERT_TRUE(stream);
        m_stream = stream.handle;
        ASSERT_TRUE(m_points.Open(m_job.get(), m_stream.get(), &m_layers, "", m_folder + "/", "job",
                                  CPointDatabase::kAllFields));
        m_layers.SetPointDatabase(&m_points);
        m_store.SetPointDatabase(&m_points);
    }

    void TearDown() override
    {
        m_layers.SetPointDatabase(nullptr);
        m_points.Detach();
        m_stream.reset();
        m_job.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Adds point `number` at (x, y) and returns its record index.
    int Point(int number, double x, double y, double height = 0, double chainage = 0,
              const std::string& description = "", const std::string& layer = "0",
              double designHeight = 1e15)
    {
        return m_points.AddPoint(layer, number, x, y, static_cast<float>(height), "", description,
                                 0, static_cast<float>(chainage), 0,
                                 static_cast<float>(designHeight), 0, true);
    }

    // Appends a string of the given point numbers (all plain vertices).
    int String(const std::string& name, std::initializer_list<int> numbers)
    {
        const int i = m_store.AddStringEx(name, 0, 0, 1, 1, "", 1, 0, "");
        for (int n : numbers) m_store.AddVertex(n, core::kVertexPlain);
        return i;
    }

    // A string with explicit vertex types: pairs of point number and type.
    int TypedString(const std::string& name, std::initializer_list<std::pair<int, int>> vertices)
    {
        const int i = m_store.AddStringEx(name, 0, 0, 1, 1, "", 1, 0, "");
        for (auto [n, type] : vertices) m_store.AddVertex(n, type);
        return i;
    }

    std::vector<int> Points(int i) const
    {
        std::vector<int> out;
        for (int j = 0; j < m_store.GetVertexCount(i); ++j)
            out.push_back(m_store.GetVertexPoint(i, j));
        return out;
    }

    bool Live(int number) const { return m_points.FindPoint(number) >= 0; }

    std::string m_folder;
    std::shared_ptr<platform::Storage> m_job;
    std::shared_ptr<platform::Stream> m_stream;
    CLayerTable m_layers;
    CPointDatabase m_points;
    CStringStore m_store;
};
