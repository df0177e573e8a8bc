// A private folder for the jobs a UI test writes on disk, removed with all it
// holds when the test ends, and the jobs the tests put in it: an empty job,
// the bundled sample survey as an import leaves it, a square of points, a
// grid of points, and a surface stored with its triangles.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "document/BrantlowDoc.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"

namespace uitest {

class TempJobFolder {
public:
    TempJobFolder() = default;
    TempJobFolder(const TempJobFolder&) = delete;
    TempJobFolder& operator=(const TempJobFolder&) = delete;
    ~TempJobFolder() { Remove(); }

    // Makes a new folder "brantlow-<prefix>-XXXXXX" in the system's temporary
    // folder; false when it cannot.
    bool Make(const std::string& prefix)
    {
        Remove();
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("brantlow-" + prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) return false;
        m_dir = pattern;
        return true;
    }
    // Removes the folder with everything in it (also when the folder goes).
    void Remove()
    {
        if (m_dir.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        m_dir.clear();
    }

    // The folder, without a closing separator; empty before Make.
    const std::string& Dir() const { return m_dir; }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    // A new, empty job file; its path.
    std::string NewJob(const std::string& name) const
    {
        const std::string path = Path(name);
        EXPECT_TRUE(CBrantlowDoc::CreateJobFile(path)) << path;
        return path;
    }

    // A new job opened in a document of the given class (the job alone or
    // its wx document); null when it could not be opened.
    template <typename Document>
    std::unique_ptr<Document> OpenNewJob(const std::string& name) const
    {
        const std::string path = NewJob(name);
        auto doc = std::make_unique<Document>();
        if (!doc->OnOpenDocument(path)) return nullptr;
        return doc;
    }

    // A bundled sample survey (samples/) saved in a new job, as an import
    // leaves it (points only); its path.
    std::string SampleJob(const std::string& name = "sample.qrvdat",
                          const std::string& survey = "sample-survey.csv") const
    {
        const std::string path = Path(name);
        const std::filesystem::path csv =
            std::filesystem::path(BRANTLOW_TEST_DATA) / ".." / ".." / "samples" / survey;
        std::ifstream in(csv);
        CBrantlowDoc doc;
        EXPECT_TRUE(doc.OnOpenDocument(path));
        std::string line;
        while (std::getline(in, line)) {
            int number = 0;
            double x = 0, y = 0, h = 0;
            char code[16] = {};
            if (std::sscanf(line.c_str(), "%d,%lf,%lf,%lf,%15s", &number, &x, &y, &h, code) < 4)
                continue;
            doc.AddPoint("0", number, x, y, static_cast<float>(h), code, "", 0, 1e15f, 1e15f, 1e15f,
                         0, 0, false);
        }
        doc.m_points.RebuildIndexes(nullptr);
        EXPECT_TRUE(doc.OnFileSave());
        doc.OnCloseDocument();
        return path;
    }

    // A new job of 7 x 7 points 100 apart over 0..600 each way, all at
    // height 10, numbered from 1 column by column; its path.
    std::string PointSquareJob(const std::string& name) const
    {
        const std::string path = Path(name);
        CBrantlowDoc doc;
        EXPECT_TRUE(doc.OnOpenDocument(path));
        int n = 1;
        for (int i = 0; i <= 6; ++i)
            for (int j = 0; j <= 6; ++j)
                doc.AddPoint("0", n++, 100.0 * i, 100.0 * j, 10.0f, "", "", 0, 1e15f, 1e15f, 1e15f,
                             0, 0, false);
        doc.m_points.RebuildIndexes(nullptr);
        EXPECT_TRUE(doc.OnFileSave());
        doc.OnCloseDocument();
        return path;
    }

private:
    std::string m_dir;
};

// A grid of points numbered from 1, row by row from the origin, coded "NS",
// each 0.1 higher than the one before it in its row and column.
inline void AddGridPoints(CBrantlowDoc& doc, double originX, double originY, int columns, int rows,
                          double spacing)
{
    int number = 1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            doc.AddPoint("0", number++, originX + c * spacing, originY + r * spacing,
                         100.0f + 0.1f * static_cast<float>(c + r), "NS", "", 0, 0, 0, 0, 0, 0,
                         true);
}

// A surface of the kind, number and name with its triangles stored (the
// surface is added to the list when the list lacks that number); the working
// model is left empty, at number 99 and kind 3.
inline void StoreSurface(CBrantlowDoc& doc, int kind, int number, const std::string& name,
                         const std::vector<std::array<int, 3>>& triangles)
{
    CSurfaceParamsList& list = *surface::GetSurfaceList(doc);
    CSurfaceParams* surface = nullptr;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.PeekAt(i)->GetNumber() == number) surface = list.GetAt(i);
    if (!surface) {
        auto s = std::make_unique<CSurfaceParams>();
        s->Setup(static_cast<std::uint16_t>(kind), static_cast<std::uint16_t>(number), doc.m_points,
                 false);
        ASSERT_TRUE(list.Add(std::move(s)));
        surface = list.GetAt(list.GetCount() - 1);
    }
    surface->SetName(name);
    FormTri& model = *surface::GetWorkingModel(doc);
    model.Clear();
    model.SetModelNumber(number);
    model.SetSurfaceKind(kind);
    for (const auto& t : triangles) model.AddTriangle(t[0], t[1], t[2]);
    ASSERT_EQ(model.WriteModel(), 0);
    model.Clear();
    model.SetModelNumber(99);
    model.SetSurfaceKind(3);
}

}  // namespace uitest
