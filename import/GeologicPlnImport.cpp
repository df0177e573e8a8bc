/*
 * Turns the text of a pipe plan into pipes and survey points of the job. ReadPlanText cuts the
 * bytes into bracketed items and collects them in blocks without touching the job; AddPlanToJob
 * then makes at most one pipe per block and adds the points through one batch. ButtonPLN runs the
 * two in that order and tells the user what came in and what was left out. Between the two steps
 * kPlnNoValue stands for a value the text did not give, and Usable is the test for it, so values
 * must pass Usable before they are calculated with or stored.
 */
#include "import/GeologicPlnImport.h"

#include <cmath>
#include <cstdlib>

#include "core/PointDatabase.h"
#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "import/ImportedPipes.h"
#include "import/PointBatch.h"
#include "import/VariableAscii.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "platform/Prompt.h"

namespace import {

namespace {

// Tells a real value from kPlnNoValue: 1e15 is over the limit of 1e10. NaN fails as well, because
// a comparison with NaN is false.
bool Usable(double v)
{
    return std::fabs(v) < 1e10;
}

// Returns a view into s, not a copy, so the result lives only as long as the text behind s. Text
// made up of blanks alone gives an empty view. Callers add the quote to blanks when they want
// names without their quotes.
std::string_view TrimmedView(std::string_view s, std::string_view blanks = " \t\r\n")
{
    const auto b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

// Text that is no number gives 0, not kPlnNoValue. A value counts as missing only when its field
// or its comma is missing, which the callers decide before they call this.
double Number(std::string_view text)
{
    bool ok = false;
    const double v = import::ParseNumber(TrimmedView(text), &ok);
    return ok ? v : 0;
}

// The item's fields: commas inside quotes or parentheses do not separate.
std::vector<std::string_view> Fields(std::string_view item)
{
    // The views point into item itself. ReadPlanText relies on that when it works out the offset
    // of the third field from the data pointers.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < item.size(); ++i) {
        const char c = item[i];
        // A quote only toggles the state, so parentheses and commas inside a quoted name count for
        // nothing. For 'a,b',xyh(1,2,3) the result is two fields, 'a,b' and xyh(1,2,3).
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && c == '(')
            ++depth;
        else if (!quoted && c == ')' && depth > 0)
            --depth;
        else if (!quoted && depth == 0 && c == ',') {
            fields.push_back(item.substr(start, i - start));
            start = i + 1;
        }
    }
    // The text after the last comma is a field too, even when it is empty, so the result has at
    // least one field.
    fields.push_back(item.substr(start));
    return fields;
}

// The groups "xyh(...)" of an item, in order, without their parentheses.
std::vector<std::string_view> Groups(std::string_view item)
{
    std::vector<std::string_view> groups;
    std::size_t at = 0;
    // Works on the raw item rather than on its fields. The offset 4 is the length of "xyh(", so
    // for xyh(1,2,3) the group is 1,2,3. The search goes on behind the closing parenthesis, and a
    // group without one ends it.
    while ((at = item.find("xyh(", at)) != std::string_view::npos) {
        const std::size_t open = at + 4;
        const std::size_t close = item.find(')', open);
        if (close == std::string_view::npos) break;
        groups.push_back(item.substr(open, close - open));
        at = close + 1;
    }
    return groups;
}

// What an item is, judged by its second field. Position stands for a field that begins with
// "xyh(", the others but Unknown for one exact word each.
enum class Keyword {
    FlowsInto,
    Pass,
    OptDepth,
    MaxDepth,
    StartDist,
    MaxSlopeChange,
    MaxSlopeRest,
    GoodPos,
    AbsoluteMinDepth,
    MinDepth,
    MinSlope,
    Position,
    Unknown
};

Keyword KeywordOf(std::string_view field)
{
    struct Entry {
        const char* text;
        Keyword keyword;
    } const table[] = {{"flows_into", Keyword::FlowsInto},
                       {"pass", Keyword::Pass},
                       {"opt_depth", Keyword::OptDepth},
                       {"max_depth", Keyword::MaxDepth},
                       {"start_dist", Keyword::StartDist},
                       {"max_slope_change", Keyword::MaxSlopeChange},
                       {"max_slope_rest", Keyword::MaxSlopeRest},
                       {"good_pos", Keyword::GoodPos},
                       {"absolute_min_depth", Keyword::AbsoluteMinDepth},
                       {"min_depth", Keyword::MinDepth},
                       {"min_slope", Keyword::MinSlope}};
    // Only the blanks around the word are dropped; the comparison is exact and minds the case.
    // That keeps min_depth and absolute_min_depth apart, although one contains the other.
    const std::string_view word = TrimmedView(field);
    if (word.substr(0, 4) == "xyh(") return Keyword::Position;
    for (const Entry& e : table)
        if (word == e.text) return e.keyword;
    return Keyword::Unknown;
}

}  // namespace

// Takes the text between the parentheses, as Groups delivers it. "10,20,30" gives 10, 20 and 30;
// "10,30" gives 10, 0 and 30; "10" gives false.
bool ParseXyh(std::string_view group, double& a, double& b, double& c)
{
    // Set before the first return, so that a caller never sees values left over from an earlier
    // group.
    a = b = c = kPlnNoValue;
    const std::size_t first = group.find(',');
    if (first == std::string_view::npos) return false;
    a = Number(group.substr(0, first));
    const std::size_t second = group.find(',', first + 1);
    if (second == std::string_view::npos) {
        b = 0;
        c = Number(group.substr(first + 1));
        return true;
    }
    b = Number(group.substr(first + 1, second - first - 1));
    c = Number(group.substr(second + 1));
    return true;
}

// One pass over the text that keeps a single open block. Items fill that block, a good_pos item
// closes it and opens the next, and the end of the text closes the last. The result owns its
// strings, so bytes may go away afterwards.
PlnFile ReadPlanText(std::string_view bytes)
{
    PlnFile file;
    // The length 2 is needed: without it the zero byte would end the literal and the search set
    // would be empty. When neither byte occurs, stop is npos and substr takes the whole text.
    const std::size_t stop = bytes.find_first_of(std::string_view("\x00\xFF", 2));
    const std::string_view text = bytes.substr(0, stop);
    PlnBlock block;
    bool blockHasItems = false;
    std::size_t p = 0;
    while (true) {
        const std::size_t open = text.find('[', p);
        if (open == std::string_view::npos) break;
        // The first "]" closes the item, even one inside quotes. An item without a closing bracket
        // ends the reading, but the blocks gathered so far are kept.
        const std::size_t close = text.find(']', open + 1);
        if (close == std::string_view::npos) {
            file.unclosedItem = true;
            break;
        }
        const std::string_view item = text.substr(open + 1, close - open - 1);
        p = close + 1;
        ++file.items;
        const std::vector<std::string_view> fields = Fields(item);
        // An item needs a name and a keyword. One with an unclosed quote or parenthesis before its
        // first comma also ends up here, since that comma no longer separates.
        if (fields.size() < 2) {
            ++file.unreadItems;
            continue;
        }
        const std::string name(TrimmedView(fields[0], " \t\r\n'"));
        const Keyword keyword = KeywordOf(fields[1]);
        const bool hasValue = fields.size() >= 3;
        // Worked out for every item, also for those whose third field is no number; only the cases
        // that store a number use it. Without a third field it is kPlnNoValue, which Usable later
        // refuses.
        const double value = hasValue ? Number(fields[2]) : kPlnNoValue;
        // The text after the keyword's comma, as it stands but for blanks and quotes.
        std::string rest;
        if (hasValue) {
            // Goes from the start of the third field to the end of the item, so further commas
            // stay in the text: for flows_into, a, b the rest is "a, b".
            const std::size_t at = static_cast<std::size_t>(fields[2].data() - item.data());
            rest = std::string(TrimmedView(item.substr(at), " \t\r\n'"));
        }
        switch (keyword) {
        case Keyword::GoodPos:
            // The first good_pos finds no items and so pushes no empty block. Items ahead of the
            // first good_pos do form a block of their own. The fresh PlnBlock is needed after the
            // move, so that no limit or name carries over to the next pipe.
            if (blockHasItems) file.blocks.push_back(std::move(block));
            block = PlnBlock{};
            blockHasItems = true;
            break;
        case Keyword::FlowsInto:
            if (hasValue) block.flowsInto = rest;
            blockHasItems = true;
            break;
        case Keyword::OptDepth:
            block.optDepth = value;
            blockHasItems = true;
            break;
        case Keyword::MaxSlopeRest:
            block.maxSlopeRest = value;
            blockHasItems = true;
            break;
        case Keyword::AbsoluteMinDepth:
            block.absoluteMinDepth = value;
            blockHasItems = true;
            break;
        case Keyword::MinDepth:
            block.minDepth = value;
            blockHasItems = true;
            break;
        case Keyword::MinSlope:
            block.minSlope = value;
            blockHasItems = true;
            break;
        case Keyword::Pass:
        case Keyword::MaxDepth:
        case Keyword::StartDist:
        case Keyword::MaxSlopeChange:
            // Read and not used.
            blockHasItems = true;
            break;
        case Keyword::Position: {
            blockHasItems = true;
            // Set before the position is checked, so the block gets its tag even from a position
            // that is then refused.
            block.nameSource = name;
            const std::vector<std::string_view> groups = Groups(item);
            PlnPosition pos;
            pos.name = name;
            double a = 0, b = 0, c = 0;
            if (!groups.empty() && ParseXyh(groups[0], a, b, c)) {
                pos.x = a;
                pos.y = b;
                pos.design = c;
            }
            // The group only has to have a comma. Without a third group the depth stays
            // kPlnNoValue: the position still shapes the pipe, but has no natural height and
            // becomes no survey point.
            if (groups.size() >= 3 && ParseXyh(groups[2], a, b, c)) pos.depth = b;
            if (Usable(pos.x) && Usable(pos.y) && Usable(pos.design))
                block.positions.push_back(pos);
            else
                ++file.unreadItems;
            break;
        }
        case Keyword::Unknown:
            ++file.unreadItems;
            break;
        }
    }
    // No good_pos follows the last block, so it has to be stored here.
    if (blockHasItems) file.blocks.push_back(std::move(block));
    return file;
}

// "2M3abc" gives the main "abc", "2Lxy" the lateral "xy". A tag of one or two characters gives an
// empty name, in which case AddPlanToJob does not rename the pipe.
void PlnNameAndKind(const std::string& tag, std::string& name, int& kind)
{
    kind = tag.rfind("2L", 0) == 0   ? pipes::CPipe::kLateral
           : tag.rfind("2M", 0) == 0 ? pipes::CPipe::kMain
                                     : pipes::CPipe::kLateral;
    if (tag.size() >= 3 && tag[0] == '2' && (tag[1] == 'M' || tag[1] == 'L') && tag[2] == '3')
        name = tag.substr(3);
    else
        name = tag.size() > 2 ? tag.substr(2) : std::string();
}

// Handles each block twice: first its pipe, then its points. The points do not depend on the pipe,
// so a block that gives no pipe can still give survey points.
PlnAddResult AddPlanToJob(CBrantlowDoc& doc, const PlnFile& file)
{
    PlnAddResult result;
    pipes::CPipes* network = pipes::GetPipes(doc);
    CLentPipeView lent(network, doc);
    CPointDatabase& points = doc.m_points;
    CPointBatch batch(points);
    std::int32_t n = points.GetHighestNumber() + 1;
    std::int64_t place = 0;  // of the position among the file's
    for (const PlnBlock& block : file.blocks) {
        std::vector<double> x, y, design, natural;
        for (const PlnPosition& p : block.positions) {
            x.push_back(p.x);
            y.push_back(p.y);
            design.push_back(p.design);
            // The depth is added to the design height: design 100 and depth 1.2 give the natural
            // height 101.2. A missing depth puts kPlnNoValue in its place, so the four lists keep
            // the same length and order.
            natural.push_back(Usable(p.depth) ? p.design + p.depth : kPlnNoValue);
        }
        std::string name;
        int kind = pipes::CPipe::kLateral;
        PlnNameAndKind(block.nameSource, name, kind);
        const int before = network ? network->GetPipeCount() : 0;
        int index = -1;
        if (network && x.size() >= 2) index = network->AddImportedPipe(x, y, design, natural, kind);
        // The pipe count decides whether a pipe was added. index is used only in the other branch,
        // where the count has changed.
        if (!network || network->GetPipeCount() == before) {
            ++result.blocksWithoutPipe;
        } else {
            ++result.pipes;
            if (!name.empty()) network->RenamePipe(index, name);
            network->SetPipeId(index, name);
            pipes::CPipe& pipe = network->GetPipe(index);
            // Starts from the limits the new pipe already has, so a limit that the block does not
            // give keeps its value and its switch.
            pipes::CPipe::Constraints c = pipe.GetConstraints();
            if (Usable(block.absoluteMinDepth)) {
                c.minDepth = block.absoluteMinDepth;
                c.minDepthOn = true;
            } else if (Usable(block.minDepth)) {
                c.idealDepth = block.minDepth;
                c.minDepthOn = true;
            }
            // The first usable value wins: opt_depth, then min_depth, then absolute_min_depth.
            // With 1.5 for opt_depth and 1.0 for min_depth the ideal depth is 1.5.
            if (Usable(block.optDepth))
                c.idealDepth = block.optDepth;
            else if (Usable(block.minDepth))
                c.idealDepth = block.minDepth;
            else if (Usable(block.absoluteMinDepth))
                c.idealDepth = block.absoluteMinDepth;
            if (Usable(block.minSlope)) {
                // The file's slope is a ratio and the grade is a hundred times that: 0.005 becomes
                // 0.5.
                c.minGrade = block.minSlope * 100.0;
                c.minGradeOn = true;
            }
            if (Usable(block.maxSlopeRest)) {
                c.maxGrade = block.maxSlopeRest * 100.0;
                c.maxGradeOn = true;
            }
            pipe.SetConstraints(c);
            if (!block.flowsInto.empty()) pipe.SetJoinsTo(block.flowsInto);
        }
        for (const PlnPosition& p : block.positions) {
            // Counted before the depth is tested, so that a refused point is reported by its place
            // among the kept positions and not among the points handed over.
            ++place;
            if (!Usable(p.depth)) continue;
            batch.Add("0", n++, p.x, p.y, p.design, "", "", 0, kPlnNoValue, kPlnNoValue,
                      kPlnNoValue, 0, place);
        }
    }
    // The batch was given places of positions where other readers may give lines; this marks the
    // numbers in refused accordingly.
    result.refused.place = SourcePlace::Point;
    batch.Finish(result.refused);
    // Read only after Finish, which fills the count.
    result.points = result.refused.pointsAdded;
    if (result.points > 0 || result.pipes > 0) doc.SetModifiedFlag(true);
    return result;
}

// Once the file has been read, the job is changed without a further question, and the message is
// shown only after that. A file that cannot be taken returns before anything is added.
ImportSummary ButtonPLN(ImportContext& context)
{
    ImportSummary summary;
    FileBytes file;
    std::string path;
    if (!TakeReaderBytes(context, kPlnCannotOpen, file, path, summary)) return summary;
    const PlnFile pln = ReadPlanText(
        std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
    const PlnAddResult added = AddPlanToJob(context.doc, pln);
    summary.pointsAdded = added.points;
    // The summary has no count of its own for items, so they take the place of lines here.
    summary.linesRead = pln.items;
    summary.malformedLines = pln.unreadItems;
    summary.status =
        added.pipes > 0 || added.points > 0 ? ReadStatus::Imported : ReadStatus::NothingImported;
    std::string text = core::Format("%s pipes", std::to_string(added.pipes)) +
                       core::Format(" and %s points imported.", std::to_string(added.points));
    if (added.blocksWithoutPipe > 0)
        text += core::Format(
            "\n%s pipes of the file have fewer than two usable positions and "
            "were left out.",
            std::to_string(added.blocksWithoutPipe));
    if (pln.unreadItems > 0)
        text += core::Format("\n%s items of the file could not be read and were skipped.",
                             std::to_string(pln.unreadItems));
    if (pln.unclosedItem) text += "\nThe file ends inside an item (no closing \"]\").";
    // These are points the job refused, as opposed to the items counted above, which could not be
    // read at all.
    if (added.refused.malformedLines > 0) text += "\n" + SkippedText(added.refused);
    context.prompt.Message(text);
    return summary;
}

}  // namespace import

// ---- the format, as the import dialog and the ribbon see it --------------------------

namespace import {
namespace {

// The read entry needs no state of its own: it passes the context on to ButtonPLN and returns that
// summary.
const DeclareImportFormat kGeologicPlnFormat{{
    .command = kCommandGeologicPln,
    .label = "Geologic PLN",
    .initialName = "*.pln",
    .filter = "PLN files (*.pln) | *.pln||",
    .tail = Tail::B,
    .flag = static_cast<int>(ReaderFlag::PLN),
    .memberName = "m_bPLN",
    .operation = "ButtonPLN",
    .read = [](ImportContext& context) { return ButtonPLN(context); },
}};

}  // namespace
}  // namespace import
