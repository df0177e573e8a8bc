// The job's grading field as the plan view's tools edit it: the tools'
// field interface over CField. It keeps the field's selected vertex, which
// only the plan view uses. No wx: the engine tests edit real fields with it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fields/Field.h"
#include "planview/PlanToolServices.h"

namespace planviewui {

// Most calls pass straight to the CField, so the tools edit the live field and not a copy. The
// adapter borrows the field and never deletes it; one built without a field needs SetField before
// any call that reads or edits it.
class CFieldToolAdapter : public planview::IToolField {
public:
    explicit CFieldToolAdapter(CField* field = nullptr) : m_field(field) {}
    void SetField(CField* field)
    {
        // A vertex number means nothing in another field, so the selection is dropped. Setting the
        // same field again keeps it.
        if (field != m_field)
            m_selectedVertex = -1;
        m_field = field;
    }
    CField* GetFieldObject() const { return m_field; }

    int GetVertexCount() const override { return m_field->GetVertexCount(); }
    double GetVertexX(int i) const override { return m_field->GetVertexX(i); }
    double GetVertexY(int i) const override { return m_field->GetVertexY(i); }
    void SetVertex(int i, double x, double y) override
    {
        m_field->SetVertexX(i, x);
        m_field->SetVertexY(i, y);
        // The cache is cleared after both coordinates are in place, so labels are not worked out
        // from a half-moved vertex.
        m_field->ClearLabelCache();
    }
    int AddVertex(double x, double y) override
    {
        // Besides ending the selection, this stops an outdated one from coming back.
        // GetSelectedVertex hides a number past the end, and without the reset a growing vertex
        // count could make that number valid again.
        m_selectedVertex = -1;
        return m_field->AddVertex(x, y);
    }

    int GetLinkCount() const override { return m_field->GetLinkCount(); }
    int GetLinkStart(int i) const override { return m_field->GetLinkStart(i); }
    int GetLinkEnd(int i) const override { return m_field->GetLinkEnd(i); }
    void SetLinkStart(int i, int v) override { m_field->SetLinkStart(i, v); }
    void SetLinkEnd(int i, int v) override { m_field->SetLinkEnd(i, v); }
    int AddLink(int start, int end) override { return m_field->AddLink(start, end); }
    void DeleteLink(int i) override { m_field->DeleteLink(i); }
    void ValidateLinks(const std::string& label) override { m_field->ValidateLinks(label); }

    // This is the field's own list. Adding or removing an entry through it does not touch the
    // lists that run parallel to it, such as m_name and m_bearing.
    std::vector<std::vector<std::uint16_t>>& SectionLinks() override { return m_field->m_sections; }
    int GetSectionCount() const override { return m_field->GetSectionCount(); }

    // A run of new links whose last end is its first start closes a section:
    // it is added with the defaults of a new section.
    void CheckAddSection(const std::vector<int>& starts, const std::vector<int>& ends) override
    {
        // The size test comes first because front and back need a list that is not empty. Starts
        // 4, 5, 6 with ends 5, 6, 4 pass: the last end, 4, is the first start.
        if (starts.size() < 3 || starts.size() != ends.size() || ends.back() != starts.front())
            return;
        std::vector<std::uint16_t> links;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            // The search runs from the newest link down, so of two links with the same ends the
            // later one is taken. Direction counts: a link from 5 to 4 does not match a start of 4
            // and an end of 5.
            for (int k = m_field->GetLinkCount() - 1; k >= 0; --k)
                if (m_field->GetLinkStart(k) == starts[i] && m_field->GetLinkEnd(k) == ends[i]) {
                    links.push_back(static_cast<std::uint16_t>(k));
                    break;
                }
        }
        // A link that was not found leaves the list short. Then no section is added at all, rather
        // than one with a gap in its outline.
        if (links.size() != starts.size())
            return;
        m_field->AddSection(links);
        m_field->SetSectionDefaults();
    }

    // Counts the names and not the sections. The per-section lists can differ in length, so each
    // lookup below checks its index against the list it reads.
    int GetSectionNameCount() const override { return static_cast<int>(m_field->m_name.size()); }
    std::string GetSectionName(int s) const override
    {
        return s >= 0 && s < static_cast<int>(m_field->m_name.size())
                   ? m_field->m_name[static_cast<std::size_t>(s)]
                   : std::string();
    }
    bool GetSectionBearing(int s, double& degrees) const override
    {
        // On false, degrees is left as the caller had it.
        if (s < 0 || s >= static_cast<int>(m_field->m_bearing.size()))
            return false;
        degrees = m_field->m_bearing[static_cast<std::size_t>(s)];
        return true;
    }
    int FindSectionContaining(double x, double y) const override
    {
        return m_field->FindSectionContaining(x, y);
    }
    int HitTestSection(double x, double y) const override { return m_field->HitTestSection(x, y); }
    int GetCurrentSection() override { return m_field->GetCurrentSection(); }
    void SetCurrentSection(int s) override { m_field->SetCurrentSection(s); }
    void SetSectionAlignment(int s, const std::vector<double>& X,
                             const std::vector<double>& Y) override
    {
        if (s < 0)
            return;
        // A list that is too short grows to reach s, and the entries in between stay empty: with s
        // = 2 and one entry, it gets three and entry 1 is empty. The two lists are measured
        // separately because their lengths may differ. Neither is ever shortened here.
        const std::size_t n = static_cast<std::size_t>(s) + 1;
        if (m_field->m_alignEast.size() < n)
            m_field->m_alignEast.resize(n);
        if (m_field->m_alignNorth.size() < n)
            m_field->m_alignNorth.resize(n);
        m_field->m_alignEast[static_cast<std::size_t>(s)] = X;
        m_field->m_alignNorth[static_cast<std::size_t>(s)] = Y;
    }

    int GetSelectedVertex() const override
    {
        // The stored number may outlive its vertex: with 7 selected and only 5 vertices left, the
        // answer is -1.
        return m_selectedVertex < m_field->GetVertexCount() ? m_selectedVertex : -1;
    }
    // Stored unchecked; GetSelectedVertex does the upper range check when it is read.
    void SetSelectedVertex(int v) override { m_selectedVertex = v; }
    std::vector<std::uint16_t>& SelectedLinks() override { return m_field->m_selectedLinks; }
    bool GetSelectedLinkLoop(std::vector<int>& vertices) const override
    {
        return m_field->GetSelectedLinkLoop(vertices);
    }
    bool AddSectionFromSelectedLinks() override
    {
        m_field->AddSection(m_field->m_selectedLinks);
        m_field->SetSectionDefaults();
        // An empty first section with just the new one after it is dropped. The new section then
        // moves from number 1 to 0, and true tells the caller that this happened.
        if (m_field->GetSectionCount() == 2 && m_field->m_sections[0].empty()) {
            DeleteFirstSection();
            return true;
        }
        return false;
    }

private:
    // Section 0 and its entry in every per-section list.
    void DeleteFirstSection()
    {
        CField& f = *m_field;
        // Generic because the lists hold different types. Erasing from an empty vector is
        // undefined, and a list may have no entries yet.
        auto drop = [](auto& list) {
            if (!list.empty())
                list.erase(list.begin());
        };
        // All these lists are indexed by section number, so they must lose their first entry
        // together. A list left out would give section 0 the value of the deleted section. Any new
        // per-section list in CField needs its drop here too.
        drop(f.m_sections);
        drop(f.m_alignEast), drop(f.m_alignNorth);
        drop(f.m_labelValid), drop(f.m_labelX), drop(f.m_labelY);
        drop(f.m_description), drop(f.m_name), drop(f.m_cutFill), drop(f.m_borrow);
        drop(f.m_bearing), drop(f.m_type), drop(f.m_useMinX), drop(f.m_minX);
        drop(f.m_useMaxX), drop(f.m_maxX), drop(f.m_useMinY), drop(f.m_minY);
        drop(f.m_useMaxY), drop(f.m_maxY), drop(f.m_useMinRL), drop(f.m_minRL);
        drop(f.m_useMaxRL), drop(f.m_maxRL), drop(f.m_useMaxCut), drop(f.m_maxCut);
        drop(f.m_useSmooth), drop(f.m_smooth), drop(f.m_smoothHalf), drop(f.m_aa);
        drop(f.m_bb), drop(f.m_cc), drop(f.m_me), drop(f.m_mn), drop(f.m_hc);
        drop(f.m_heightShift), drop(f.m_cutArea), drop(f.m_fillArea), drop(f.m_matchArea);
        drop(f.m_cutVol), drop(f.m_fillVol), drop(f.m_cutPerHa), drop(f.m_haul);
        drop(f.m_resMinX), drop(f.m_resMaxX), drop(f.m_resMinY), drop(f.m_resMaxY);
        drop(f.m_lsqGradeX), drop(f.m_lsqGradeY), drop(f.m_lsqGraded);
        drop(f.m_designGradeX), drop(f.m_designGradeY), drop(f.m_minGradeAlong);
        drop(f.m_maxGradeAlong), drop(f.m_minGradeAcross), drop(f.m_maxGradeAcross);
        drop(f.m_minSlope), drop(f.m_maxSlope), drop(f.m_ratioUsed), drop(f.m_ratioSpare);
        drop(f.m_ratioAchieved);
        // Done last, when the lists agree again. The remaining section is now number 0, and a
        // current section of 1 would point past the end.
        f.SetCurrentSection(0);
    }

    CField* m_field = nullptr;
    // -1 means that no vertex is selected.
    int m_selectedVertex = -1;
};

}  // namespace planviewui
