#include "export/ExportFormats.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace exportfmt {

namespace {

std::deque<ExportFormat>& Declared()
{
    static std::deque<ExportFormat> declared;
    return declared;
}

}  // namespace

DeclareExportFormat::DeclareExportFormat(ExportFormat format)
{
    Declared().push_back(std::move(format));
}

const std::vector<ExportFormat>& ExportFormats()
{
    // Declarations are made while the program's statics are built; a look
    // before the last of them is made sorts again afterwards.
    static std::vector<ExportFormat> formats;
    static std::size_t sorted = static_cast<std::size_t>(-1);
    if (sorted != Declared().size()) {
        formats.assign(Declared().begin(), Declared().end());
        std::stable_sort(
            formats.begin(), formats.end(),
            [](const ExportFormat& a, const ExportFormat& b) { return a.command < b.command; });
        sorted = Declared().size();
    }
    return formats;
}

const std::vector<ExportCommandInfo>& ExportCommandTable()
{
    static std::vector<ExportCommandInfo> table;
    static std::size_t made = static_cast<std::size_t>(-1);
    if (made != ExportFormats().size()) {
        made = ExportFormats().size();
        table.clear();
        for (const ExportFormat& format : ExportFormats())
            if (format.documentCommand) table.push_back(format);
    }
    return table;
}

const ExportCommandInfo* FindExportCommand(int id)
{
    for (const auto& info : ExportCommandTable())
        if (info.command == id) return &info;
    return nullptr;
}

}  // namespace exportfmt
