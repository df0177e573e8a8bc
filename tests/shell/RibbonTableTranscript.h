// A transcription of the program's ribbon layout, kept apart from the table in
// shell/RibbonTable.cpp so that tests compare the two.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ribbontranscript {

// form|category|panel|command|label|kind. A new panel starts where the panel
// label changes; the three "Keyboard" panels start at 36000, 36002 and 36005.
inline const char* const kLayout = R"(
nojob|&File|File|57600|New|button
nojob|&File|File|57601|Open|button
nojob|&File|File|33381|Close|button
nojob|&File|File|57665|Exit|button
nojob|Options|Display Mode|33376|Desktop|button
nojob|Options|Display Mode|33377|Tablet|button
nojob|Options|Display Mode|33378|Tablet Small|button
nojob|Options|Virtual Keyboard|33401|Keyboard|button
nojob|Help|Help|57664|About|button
nojob|Help|Help|32911|Help|button
job|&File|File|57600|New|button
job|&File|File|57601|Open|button
job|&File|File|33381|Close|button
job|&File|File|32874|QRV|button
job|&File|File|57603|Save|button
job|&File|File|57604|Save As|button
job|&File|File|32954|Archive|button
job|&File|File|32955|Restore|button
job|&File|File|57665|Exit|button
job|&File|Print|32797|Params|button
job|&File|Print|33441|Plot Window|button
job|&File|Print|57609|Preview|button
job|&File|Print|57606|Setup|button
job|&File|Print|57607|Print|button
job|&File|Units|32808|Meters|button
job|&File|Units|32809|Feet|button
job|&File|Units|32878|Survey Feet|button
job|&File|Units|33436|Geoid|button
job|Import|Import|32856|LandXML|button
job|Import|Import|33527|KML|button
job|Import|Import|32951|LAS|button
job|Import|Import|33370|ESRI Shape|button
job|Import|Import|33374|Variable Ascii|button
job|Import|Import|33367|Croplane|button
job|Import|Import|33399|Croplane Multi|button
job|Import|Import|33409|Optisurface AGD|button
job|Import|Import|33386|Ditch Assist|button
job|Import|AMW|33408|AMW AGS|button
job|Import|AMW|33368|AMW NEZ|button
job|Import|AMW|33369|SBG Ascii|button
job|Import|Geologic|33484|PLN|button
job|Import|Geologic|33488|DRW|button
job|Import|Trimble|33371|Multiplane (text)|button
job|Import|Trimble|33440|Trimble XML|button
job|Import|Trimble|33373|Trimble (gps)|button
job|Import|Trimble|33443|Trimble TTM|button
job|Import|Trimble|33476|Trimble SVD|button
job|Import|Trimble|33477|Trimble SVL|button
job|Import|Topcon|33423|PT3|button
job|Import|Topcon|33422|TN3|button
job|Import|Topcon|33425|GC3|button
job|Import|Topcon|33426|LN3|button
job|Import|Topcon|33424|AG3|button
job|Export|Export|32822|Croplane|button
job|Export|Export|32849|Google Earth|button
job|Export|Export|32914|AGD|button
job|Export|Export|32952|Shape File (Smart Level)|button
job|Export|Export|33385|Ditch Assist|button
job|Export|Export|33479|2D ESRI Shape|button
job|Export|Topcon|33428|CIVIL|button
job|Export|Topcon|33468|AG3|button
job|Export|Trimble|32950|Trimble Multiplane|button
job|Export|Trimble|32871|Trimble Machine|button
job|Export|AMW Geologic|32880|FBG|button
job|Export|AMW Geologic|32942|Bitmap|button
job|Export|AMW Geologic|33489|DRW|button
job|Export|Pipes|33469|ESRI Shape|button
job|Export|Pipes|33470|Trimble XML|button
job|Export|Pipes|33485|Geologic PLN|button
job|Export|Pipes|33499|Geologic DRW|button
job|Export|Drains|33478|ESRI Shape|button
job|GPS|Options|32852|Utilities|button
job|GPS|Options|133|Options|button
job|GPS|Options|32805|Serial Port|button
job|GPS|Options|33188|Reset Local|button
job|GPS|Pickup|132|Start Stop|button
job|GPS|Pickup|134|Add Point|button
job|GPS|Pickup|32941|Set Code|button
job|GPS|Output|135|Cut/Fill|button
job|GPS|Output|136|Stakeout|button
job|GPS|Output|32933|Stakeout Line|button
job|GPS|Serial Output|33442|Serial Port|button
job|GPS|Serial Output|32881|Height,Depth|button
job|Fields|Parallel|32868|Parallel Sections|button
job|Fields|Parallel|33486|Pivot Sections|button
job|Fields|Boundarys|32771|Field Edge|button
job|Fields|Boundarys|32772|Add Field|button
job|Fields|Boundarys|32813|Redefine|button
job|Fields|Toggle Links|33487|Select All|button
job|Fields|Toggle Links|32835|Smoothing|button
job|Fields|Toggle Links|32877|Hinge|button
job|Fields|Points On Links|33403|Grid|button
job|Fields|Points On Links|32863|Add|button
job|Fields|Points On Links|32866|Remove|button
job|Fields|Points On Links|33437|Remove All|button
job|Fields|Extra|32823|Sections to Strings|button
job|Fields|Extra|33446|Strings to Links|button
job|Fields|Extra|33420|Defaults|button
job|View|Surfaces|33364||combo
job|View|Zoom|32801|Extents|button
job|View|Zoom|32891|Window|button
job|View|View|32826|Points|button
job|View|View|32781|Point Numbers|button
job|View|View|32782|Heights|button
job|View|View|32783|Design Heights|button
job|View|View|32784|Difference Heights|button
job|View|View|32926|Codes|button
job|View|View|32927|Descriptions|button
job|View|View|33490|Strings|button
job|View|View|32785|Triangles|button
job|View|View|32786|Contours|button
job|View|View|32935|Tributaries|button
job|View|View|33498|Catch ments|button
job|View|View|32925|Drains|button
job|View|View|33493|Pipes|button
job|View|View|33435|Image|button
job|View|Text Size|32946|Small|button
job|View|Text Size|32947|Medium|button
job|View|Text Size|32948|Large|button
job|View|Tributary|32943|Calculate|button
job|View|Edge|32788|Heights|button
job|View|Grid|32789|Cut/Fill|button
job|View|Grid|32790|Heights|button
job|View|Grid|33438|Full Screen|button
job|Grading|Grading|32845|Get Least Squares|button
job|Grading|Grading|32847|Grid Based|button
job|Grading|Grading|32875|Triangle Based|button
job|Grading|Smoothing|33444|Link|button
job|Grading|Ponding|33445|Fill Ponds|button
job|Contour|Contour|32792|Surface Parameters|button
job|Contour|Contour|33384|Surface Colors|button
job|Contour|Contour|32794|Form Model|button
job|Contour|Contour|33354|Edit Model|menu314
job|Contour|Contour|33240|Form Contours|button
job|Contour|Contour|32860|Auto Create|button
job|Measure|Measure|32884|Length Grade|button
job|Measure|Measure|32885|Area Volume|button
job|Measure|Section|33233|Define Section|button
job|Measure|Section|33449|Drain|button
job|Measure|Section|33475|Outlet|button
job|Measure|Section|33234|Display|button
job|Measure|Position|33471|East North|button
job|Measure|Position|33472|Dec LatLon|button
job|Measure|Position|33473|DMS LatLon|button
job|Tools|Tools|32894|Boundary Offset|button
job|Tools|Data Thinning|32895|Simple|button
job|Tools|Data Thinning|32934|Closest Point|button
job|Tools|Transformations|32857|3D Transformations|button
job|Tools|Transformations|32956|Trimble to UTM|button
job|Tools|Transformations|32957|UTM to Trimble|button
job|Tools|Transformations|33531|State to UTM|button
job|Tools|Transformations|32872|Local Translate|button
job|Tools|Transformations|33461|Local Transform|button
job|Tools|Transformations|33448|Swiss to UTM|button
job|Tools|Grid|32932|Points On Grid|button
job|Tools|Tools|32931|Nat To Dsn|button
job|Tools|Add|33526|Lat Long|button
job|Tools|Add|32913|Point Constraint|button
job|Tools|Add|32882|Bench Mark|button
job|Tools|Add|32908|Pivot Point|button
job|Tools|Add|33429|Background|button
job|Tools|Special Grid|32906|Grid Along|button
job|Tools|Special Grid|32909|Circular Grid|button
job|Tools|Remove|32944|Sections Links|button
job|Outlets|Stop|33416|Insert|button
job|Outlets|Tributary|33525|Selected Tributary|button
job|Outlets|Outlet|33417|Insert|button
job|Outlets|Outlet|33419|Insert Node|button
job|Outlets|Outlet|33418|Grid|button
job|Outlets|Outlet|33481|UnGrid|button
job|Outlets|Outlet|33482|Grid All|button
job|Outlets|Outlet|33419|Parameters|button
job|Drain|Drain|32897|Insert Drain|button
job|Drain|Drain|33383|Insert Node|button
job|Drain|Drain|33391|Auto Drain|button
job|Drain|Tributarys|33524|Select|button
job|Drain|Stop Bank|33411|Insert Stop|button
job|Drain|Design|32919|Properties|button
job|Drain|Design|32916|Profile|button
job|Drain|Design|32917|Sections|button
job|Drain|Design|32918|Recalculate|button
job|Drain|Design|33447|Recalculate All|button
job|Drain|Report|32930|Volumes|button
job|Drain|Merge|33380|Create Links|button
job|Drain|Merge|32920|Merge Drain|button
job|Drain|Merge|33459|Merge All|button
job|Drain|Merge|32921|Unmerge Drain|button
job|Drain|Merge|33415|Unmerge All|button
job|Drain|Tables|33402|Align Table|button
job|Drain|Tables|32949|Waterway Spreadsheet|button
job|Banks|Banks|33410|Insert Align|button
job|Banks|Banks|33411|Insert Stop|button
job|Banks|Banks|33412|Calculate|button
job|Banks|Banks|33379|Insert Contour|button
job|Pipes|Pipes|33453|Insert Main|button
job|Pipes|Pipes|33454|Insert SubMain|button
job|Pipes|Pipes|33455|Insert Lateral|button
job|Pipes|Laterals|33456|Copy|button
job|Pipes|Laterals|33457|Trim|button
job|Pipes|Laterals|33458|Select|button
job|Pipes|Laterals|33530|Reverse|button
job|Pipes|Convert|33529|Strings|button
job|Pipes|View|33496|Params|button
job|Pipes|Design|33463|Defaults|button
job|Pipes|Design|33523|Lock|menu440
job|Pipes|Design|33464|Set Selected Constraints|menu33518
job|Pipes|Design|33465|Set All Constraints|menu439
job|Pipes|Design|33462|Profile|button
job|Pipes|Design|33466|Recalculate All|button
job|Pipes|Design|33491|Catchment|button
job|Pipes|Design|33492|Calc Diameter|button
job|Pipes|Surfaces|33528|Dsn Surface|button
job|Pipes|Reports|33494|Pipes|button
job|Pipes|Reports|33495|Fittings|button
job|Pipes|Reports|33497|PDF Report|button
job|Pipes|Reports|33467|CSV Report|button
job|Reports|Combined|32902|PDF|button
job|Reports|Combined|33460|CSV report|button
job|Reports|Combined|33439|Planar|button
job|Reports|Grading|32777|Point Report|button
job|Reports|Grading|32778|Point CSV|button
job|Reports|Grading|32779|Elevation Report|button
job|Reports|Grading|32780|Elevation CSV|button
job|Reports|Grading|32798|Cut Fill Report|button
job|Reports|Grading|32799|Cut Fill CSV|button
job|Reports|Grading|32815|Field Edge List|button
job|Reports|Plots|32803|Elevation Plot|button
job|Reports|Plots|32812|Section Plot|button
job|Reports|Plots|32859|Gridded Heights|button
job|Window|Window|57650|Cascade|button
job|Window|Window|33474|Tile Horizontal|button
job|Window|Window|57652|Tile Vertical|button
job|Window|Layout|33421|Reset|button
job|Window|Layout|33427|Save|button
job|Keyboard|Keyboard|36000|Escape|button
job|Keyboard|Keyboard|36001|Enter|button
job|Keyboard|Keyboard|36015|BS|button
job|Keyboard|Keyboard|36002|Dot|button
job|Keyboard|Keyboard|36003|Minus|button
job|Keyboard|Keyboard|36005|0|button
job|Keyboard|Keyboard|36006|1|button
job|Keyboard|Keyboard|36007|2|button
job|Keyboard|Keyboard|36008|3|button
job|Keyboard|Keyboard|36009|4|button
job|Keyboard|Keyboard|36010|5|button
job|Keyboard|Keyboard|36011|6|button
job|Keyboard|Keyboard|36012|7|button
job|Keyboard|Keyboard|36013|8|button
job|Keyboard|Keyboard|36014|9|button
job|Help|Help|57664|About|button
job|Help|Help|32911|Help|button
)";

// menuNNN|id=label|...; "0=-" is a separator; "S:title>id=label" a sub-menu of one entry.
inline const char* const kMenus = R"(
menu314|S:Select Single Triangle>33413=Select Drain Triangles|33169=Select Triangle by Intersecting Line|33032=Select Triangle by Polygon|33540=Select Triangles Not In Section|33413=Select Drain Triangles|33033=Clear Selection|33034=Delete Selected Triangles|33035=Swap Triangle Sides|33036=Add Triangles|0=-|32853=Copy Triangles from Surface To Surface|32912=Cull Edge Triangles|0=-|33407=Points Table|33406=Points Select Polygon
menu440|33519=Lock Selected|33520=Unlock Selected|33521=Lock All|33522=Unlock All
menu33518|33509=Set All|33510=Set All Min Grade|33511=Set All Max Grade|33513=Set All Min Depth|33514=Set All Depth|33515=Set All Max Depth|33516=Set All Smoothing|33517=Set All Offset
menu439|33500=Set All|33501=Set All Min Grade|33502=Set All Max Grade|33504=Set All Min Depth|33505=Set All Depth|33506=Set All Max Depth|33507=Set All Smoothing|33508=Set All Offset|33396=Set All Catchment Width
)";

// One line of kLayout in parsed form. "job|View|Zoom|32801|Extents|button" becomes form "job",
// category "View", panel "Zoom", id 32801, label "Extents" and kind "button". The rows carry no
// panel number, so a reader finds the panels by comparing each row with the one before it, and the
// order of the rows is part of the data.
struct Row {
    // The category keeps its ampersand, as in "&File". A panel name can come back within a
    // category: "Tools" has a panel "Tools" at its start and another after "Grid", so grouping by
    // name alone would merge the two.
    std::string form, category, panel;
    // Not a unique key, even within one form: 33419 stands twice in the panel "Outlet", and 33411
    // is in both "Drain" and "Banks".
    int id;
    // The label is empty for the combo box, 33364. The kind is "button", "combo" or "menu" with a
    // number, and that number is the key under which Menus() holds the entries.
    std::string label, kind;
};

// Cuts a text at each separator and keeps the empty fields, so n separators give n + 1 fields:
// "a||b" gives "a", "" and "b". Rows() relies on this to count the fields of a line. An empty text
// is the exception and gives no field at all, so a caller must check before it reads the first
// one.
inline std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    // Reused for each field; getline empties it before it reads, so nothing of a longer field
    // stays behind in a shorter one.
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) out.push_back(cur);
    // getline reports no empty field after a final separator: "a|" yields only "a", and this line
    // adds the missing "". For "|" the loop gives one empty field and this line the second. The
    // test for an empty text comes first because back() must not be called on one.
    if (!s.empty() && s.back() == sep) out.push_back("");
    return out;
}

// Gives the rows of one form, "job" or "nojob", in the order of the text. The form has to match in
// full, so "job" does not pick up the "nojob" rows, and an unknown form gives an empty list. The
// text is parsed anew at each call and the caller owns the result, so a test may change it freely.
inline std::vector<Row> Rows(const std::string& form)
{
    std::vector<Row> rows;
    // The raw string begins with a line break right after its opening bracket, so the first line
    // read is empty. The line break at its end adds no further line, because getline then finds
    // nothing left to read.
    std::istringstream in(kLayout);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        auto f = Split(line, '|');
        // The count is tested before f[0] is read, so a line without fields is never indexed. The
        // combo box line, "job|View|Surfaces|33364||combo", reaches six only because Split keeps
        // its empty label. A line with another number of fields is left out without a message, so
        // a slip in the text shows up as a missing row in the comparison.
        if (f.size() != 6 || f[0] != form) continue;
        // The fields go in by position, so they must follow the order of the members in Row. Most
        // of these are strings, and the compiler would not notice two of them swapped. stoi throws
        // if the command is not a number. The label stays text even where it is a digit, as for
        // the key "0" with command 36005.
        rows.push_back(Row{f[0], f[1], f[2], std::stoi(f[3]), f[4], f[5]});
    }
    return rows;
}

// Gives the entries of each menu under the number in its name, to be looked up with the number
// from a row's kind: "menu440" in kLayout leads to key 440. The entries are left as written, with
// the command, the "=" and the label in one string, so the caller takes them apart. The map sorts
// by number, 314, 439, 440 and 33518, which is not the order of the text.
inline std::map<int, std::vector<std::string>> Menus()
{
    std::map<int, std::vector<std::string>> menus;
    std::istringstream in(kMenus);
    std::string line;
    while (std::getline(in, line)) {
        // This text also begins with an empty line. Here the check is needed, as Split would
        // return no fields for it and f[0] below would not exist.
        if (line.empty()) continue;
        // Only "|" is cut here. A sub-menu therefore stays one entry, "S:Select Single
        // Triangle>33413=Select Drain Triangles", and a separator stays "0=-" in its place among
        // the others.
        auto f = Split(line, '|');
        // substr(4) drops the word "menu", so "menu314" gives 314; a first field shorter than that
        // word would throw. The entries start at the second field: the line of menu440 has five
        // fields and gives four entries, from "33519=Lock Selected" to "33522=Unlock All". A line
        // with a name alone would give an empty list, and a second line for the same menu would
        // replace the first, not add to it.
        menus[std::stoi(f[0].substr(4))] = std::vector<std::string>(f.begin() + 1, f.end());
    }
    return menus;
}

}  // namespace ribbontranscript
