// The job's grading field as the plan view's tools edit it: the tools'
// field interface over CField. It keeps the field's selected vertex, which
// only the plan view uses. No wx: the engine tests edit real fields with it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fields/Field.h"
#include "fields/FieldEditing.h"
#include "planview/PlanToolServices.h"
#include "planview/ScreenConversions.h"

namespace fields {

// Passes the plan view tools' calls on to a CField that it borrows and does not own. Plain reads
// and writes go straight to m_field, while dragging, dropping and section building go to the free
// editing functions. Those that need the view get m_editView, which reaches it through m_host. The
// forwarding methods use m_field without a check, so a field must be set before the tools call
// them; m_host may stay null, and m_editView then falls back to defaults or does nothing.
class CFieldToolAdapter : public planview::IToolField {
public:
    explicit CFieldToolAdapter(CField* field = nullptr) : m_field(field), m_editView(*this) {}
    // m_editView refers to the adapter it was built with, so the view inside a copy would go on
    // working for the original.
    CFieldToolAdapter(const CFieldToolAdapter&) = delete;
    CFieldToolAdapter& operator=(const CFieldToolAdapter&) = delete;
    void SetField(CField* field)
    {
        // A vertex index means nothing in another field, so a change of field drops the selection;
        // setting the same field again keeps it.
        if (field != m_field) m_selectedVertex = -1;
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
        // Comes after both coordinates are stored, so that no label cached for the old position
        // outlives the move.
        m_field->ClearLabelCache();
    }
    int AddVertex(double x, double y) override
    {
        // The new vertex does not come back selected; a caller who wants that passes the returned
        // index to SetSelectedVertex.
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

    // Hands out the field's own lists, so what the tools change in them is changed in the field at
    // once.
    std::vector<std::vector<std::uint16_t>>& SectionLinks() override { return m_field->m_sections; }
    int GetSectionCount() const override { return m_field->GetSectionCount(); }

    // A closed run makes a section, a run across a section splits it, an
    // open run is closed along the outer edges (each asks as it goes).
    void CheckAddSection(const std::vector<int>& starts, const std::vector<int>& ends) override
    {
        // The fields:: prefix is needed: inside this method the bare name would find the method
        // itself, which hides the free function.
        fields::CheckAddSection(*m_field, m_editView, starts, ends);
    }

    int GetSectionNameCount() const override { return static_cast<int>(m_field->m_name.size()); }
    std::string GetSectionName(int s) const override
    {
        // The bound is the name list and not GetSectionCount, so a section without a stored name
        // gives an empty string.
        return s >= 0 && s < static_cast<int>(m_field->m_name.size())
                   ? m_field->m_name[static_cast<std::size_t>(s)]
                   : std::string();
    }
    bool GetSectionBearing(int s, double& degrees) const override
    {
        // On false, degrees keeps whatever value the caller had in it.
        if (s < 0 || s >= static_cast<int>(m_field->m_bearing.size())) return false;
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
        if (s < 0) return;
        // Each list is grown on its own, as their lengths may differ. Setting section 3 when a
        // list holds one entry makes it four long, with entries 1 and 2 left empty.
        const std::size_t n = static_cast<std::size_t>(s) + 1;
        if (m_field->m_alignEast.size() < n) m_field->m_alignEast.resize(n);
        if (m_field->m_alignNorth.size() < n) m_field->m_alignNorth.resize(n);
        m_field->m_alignEast[static_cast<std::size_t>(s)] = X;
        m_field->m_alignNorth[static_cast<std::size_t>(s)] = Y;
    }

    int GetSelectedVertex() const override
    {
        // The stored index can outlast its vertex: with 7 stored and 7 vertices left, the last
        // valid index is 6 and the answer is -1.
        return m_selectedVertex < m_field->GetVertexCount() ? m_selectedVertex : -1;
    }
    void SetSelectedVertex(int v) override { m_selectedVertex = v; }
    std::vector<std::uint16_t>& SelectedLinks() override { return m_field->m_selectedLinks; }
    bool GetSelectedLinkLoop(std::vector<int>& vertices) const override
    {
        return m_field->GetSelectedLinkLoop(vertices);
    }
    bool AddSectionFromSelectedLinks() override
    {
        // Only the result 2 is reported as true.
        return fields::AddSectionOfSelectedLinks(*m_field) == 2;
    }

    // ---- mouse editing ------------------------------------------------------------------
    void SetToolHost(planview::IToolFieldHost* host) override { m_host = host; }
    std::int32_t GetLinkId(int i) const override
    {
        return i >= 0 && i < m_field->GetLinkCount() ? m_field->GetLinkId(i) : -1;
    }
    void StartVertexDrag(int vertex) override { fields::StartVertexDrag(*m_field, vertex); }
    bool DragVertex(int x, int y) override
    {
        return fields::DragVertex(*m_field, m_editView, x, y);
    }
    int DropVertex(int vertex) override
    {
        const int left = fields::DropVertex(*m_field, m_editView, vertex);
        // The selection follows the index that the drop returns, not the one passed in.
        m_selectedVertex = left;
        return left;
    }
    bool HitTestBearingArrow(int x, int y) override
    {
        return fields::HitTestBearingArrow(*m_field, m_editView, x, y);
    }
    bool DragBearing(int x, int y) override
    {
        return fields::DragBearing(*m_field, m_editView, x, y);
    }
    bool IsBearingDragging() const override { return fields::IsBearingDragging(*m_field); }
    void EndBearingDrag() override { fields::EndBearingDrag(*m_field); }
    void ResetBearingDrag() override { fields::ResetBearingDrag(*m_field); }
    void FindSectionsAtVertex(std::vector<std::uint16_t>& sections, int vertex) const override
    {
        m_field->FindSectionsAtVertex(sections, vertex);
    }

private:
    // The field's editing reaches the view through the tools' host.
    class EditView : public fields::IFieldEditView {
    public:
        explicit EditView(CFieldToolAdapter& owner) : m_owner(owner) {}
        const planview::ViewConversion& Conversion() const override
        {
            // A reference has to refer to something even without a host, hence m_none, which lives
            // as long as this view.
            return m_owner.m_host ? m_owner.m_host->FieldConversion() : m_none;
        }
        const CPointDatabase* Points() const override
        {
            return m_owner.m_host ? m_owner.m_host->FieldPoints() : nullptr;
        }
        void DeleteLinkPoints(int link) override
        {
            if (m_owner.m_host) m_owner.m_host->DeleteLinkPointsOfLink(link);
        }
        void AddField(CField& field) override
        {
            // With a host, the host carries out the whole addition and the field argument is not
            // used; without one the section goes straight into the given field.
            if (m_owner.m_host)
                m_owner.m_host->AddFieldOfSelectedLinks();
            else
                fields::AddSectionOfSelectedLinks(field);
        }
        void SelectFieldSection(int section) override
        {
            if (m_owner.m_host) m_owner.m_host->FieldSectionSelected(section);
        }
        void UpdateFieldPane(int section) override
        {
            if (m_owner.m_host) m_owner.m_host->FieldPaneUpdate(section);
        }
        void Invalidate(int mode) override
        {
            if (m_owner.m_host) m_owner.m_host->FieldInvalidate(mode);
        }

    private:
        CFieldToolAdapter& m_owner;
        planview::ViewConversion m_none;
    };

    CField* m_field = nullptr;
    int m_selectedVertex = -1;
    planview::IToolFieldHost* m_host = nullptr;
    // Built from *this while the adapter is still under construction, which works because
    // EditView's constructor only stores the reference.
    EditView m_editView;
};

}  // namespace fields
