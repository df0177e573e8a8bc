/*
 * Builds the command tables of the ribbon, the application menu and the quick-access toolbar as
 * plain data. Small helpers make one button, combo box or menu entry, one function per tab groups
 * them in panels, and NoJobForm and JobForm string the tabs together. The icon name is settled
 * while a button is made, and a menu button takes its entries from MenuResource at the same
 * moment. CommandIds walks the finished tables, so a command added to a tab needs no second list.
 * The id ties the tables together, as labels repeat between tabs and panels.
 */
#include "shell/RibbonTable.h"

namespace shell {

namespace {

// The program's own icons (resources/icons/<name>.svg, drawn by
// tools/make-icons.py) of the commands the desktop's icon theme has nothing
// for: one picture a command, no two commands alike.
const char* DomainIcon(int id)
{
    // The rows are searched from top to bottom, so the first row with an id wins and a second row
    // for the same id would never be reached. Otherwise the row order has no effect. The lookup
    // goes by id and not by label, which is why a command that stands on two tabs shows one
    // picture: 33411 gets insert-stop-bank on both Drain and Banks.
    static const struct {
        int id;
        // The bare name; ImageFor puts kProgramIconPrefix in front of it, so the prefix must not
        // be repeated in a row.
        const char* icon;
    } kIcons[] = {
        {33441, "plot-window"},
        {32808, "units-meters"},
        {32809, "units-feet"},
        {32878, "units-survey-feet"},
        {33436, "geoid"},
        {33376, "display-desktop"},
        {33377, "display-tablet"},
        {33378, "display-tablet-small"},
        {32856, "import-landxml"},
        {33527, "import-kml"},
        {32951, "import-las"},
        {33370, "import-shape"},
        {33374, "import-text"},
        {33367, "import-croplane"},
        {33399, "import-croplane-multi"},
        {33409, "import-agd"},
        {33386, "import-ditch-assist"},
        {33408, "import-amw-ags"},
        {33368, "import-amw-nez"},
        {33369, "import-sbg"},
        {33484, "import-geologic-pln"},
        {33488, "import-geologic-drw"},
        {33371, "import-multiplane"},
        {33440, "import-trimble-xml"},
        {33373, "import-trimble-gps"},
        {33443, "import-trimble-ttm"},
        {33476, "import-trimble-svd"},
        {33477, "import-trimble-svl"},
        {33423, "import-topcon-pt3"},
        {33422, "import-topcon-tn3"},
        {33425, "import-topcon-gc3"},
        {33426, "import-topcon-ln3"},
        {33424, "import-topcon-ag3"},
        {32822, "export-croplane"},
        {32849, "export-google-earth"},
        {32914, "export-agd"},
        {32952, "export-smart-level"},
        {33385, "export-ditch-assist"},
        {33479, "export-shape-2d"},
        {33428, "export-topcon-civil"},
        {33468, "export-topcon-ag3"},
        {32950, "export-trimble-multiplane"},
        {32871, "export-trimble-machine"},
        {32880, "export-amw-fbg"},
        {32942, "export-bitmap"},
        {33489, "export-geologic-drw"},
        {33469, "export-pipes-shape"},
        {33470, "export-pipes-trimble-xml"},
        {33485, "export-pipes-pln"},
        {33499, "export-pipes-drw"},
        {33478, "export-drains-shape"},
        {32852, "gps-utilities"},
        {133, "gps-options"},
        {32805, "gps-serial"},
        {33188, "gps-reset-local"},
        {132, "gps-start-stop"},
        {134, "gps-add-point"},
        {32941, "gps-set-code"},
        {135, "gps-cut-fill"},
        {136, "gps-stakeout"},
        {32933, "gps-stakeout-line"},
        {33442, "gps-serial-output"},
        {32881, "gps-height-depth"},
        {32868, "parallel-sections"},
        {33486, "pivot-sections"},
        {32771, "field-edge"},
        {32772, "add-field"},
        {32813, "redefine-field"},
        {33487, "select-all-links"},
        {32835, "link-smoothing"},
        {32877, "link-hinge"},
        {33403, "link-points-grid"},
        {32863, "link-points-add"},
        {32866, "link-points-remove"},
        {33437, "link-points-remove-all"},
        {32823, "sections-to-strings"},
        {33446, "strings-to-links"},
        {33420, "field-defaults"},
        {32826, "view-points"},
        {32781, "view-point-numbers"},
        {32782, "view-heights"},
        {32783, "view-design-heights"},
        {32784, "view-difference-heights"},
        {32926, "view-codes"},
        {32927, "view-descriptions"},
        {33490, "view-strings"},
        {32785, "view-triangles"},
        {32786, "view-contours"},
        {32935, "view-tributaries"},
        {33498, "view-catchments"},
        {32925, "view-drains"},
        {33493, "view-pipes"},
        {33435, "view-image"},
        {32946, "text-small"},
        {32947, "text-medium"},
        {32948, "text-large"},
        {32943, "tributary-calculate"},
        {32788, "edge-heights"},
        {32789, "grid-cut-fill"},
        {32790, "grid-heights"},
        {33438, "grid-full-screen"},
        {32845, "best-fit-plane"},
        {32847, "grid-based-grading"},
        {32875, "triangle-based-grading"},
        {33444, "smooth-link"},
        {33445, "fill-ponds"},
        {32792, "surface-params"},
        {33384, "surface-colors"},
        {32794, "form-model"},
        {33354, "edit-model"},
        {33240, "form-contours"},
        {32860, "auto-create-surfaces"},
        {32884, "length-grade"},
        {32885, "area-volume"},
        {33233, "define-section"},
        {33449, "section-drain"},
        {33475, "section-outlet"},
        {33234, "section-display"},
        {33471, "position-east-north"},
        {33472, "position-decimal-latlon"},
        {33473, "position-dms-latlon"},
        {32894, "boundary-offset"},
        {32895, "thinning-simple"},
        {32934, "thinning-closest"},
        {32857, "transform-3d"},
        {32956, "trimble-to-utm"},
        {32957, "utm-to-trimble"},
        {33531, "state-to-utm"},
        {32872, "local-translate"},
        {33461, "local-transform"},
        {33448, "swiss-to-utm"},
        {32932, "points-on-grid"},
        {32931, "natural-to-design"},
        {33526, "add-lat-long"},
        {32913, "point-constraint"},
        {32882, "bench-mark"},
        {32908, "pivot-point"},
        {33429, "add-background"},
        {32906, "grid-along"},
        {32909, "circular-grid"},
        {32944, "remove-sections-links"},
        {33416, "insert-stop"},
        {33525, "selected-tributary"},
        {33417, "insert-outlet"},
        {33419, "outlet-node"},
        {33418, "outlet-grid"},
        {33481, "outlet-ungrid"},
        {33482, "outlet-grid-all"},
        {32897, "insert-drain"},
        {33383, "drain-node"},
        {33391, "auto-drain"},
        {33524, "select-tributaries"},
        {33411, "insert-stop-bank"},
        {32919, "drain-properties"},
        {32916, "drain-profile"},
        {32917, "drain-sections"},
        {32918, "drain-recalculate"},
        {33447, "drain-recalculate-all"},
        {32930, "drain-volumes"},
        {32920, "merge-drain"},
        {33459, "merge-all-drains"},
        {32921, "unmerge-drain"},
        {33415, "unmerge-all-drains"},
        {33402, "align-table"},
        {32949, "waterway-spreadsheet"},
        {33410, "insert-bank"},
        {33412, "bank-calculate"},
        {33379, "insert-contour-bank"},
        {33453, "insert-main"},
        {33454, "insert-submain"},
        {33455, "insert-lateral"},
        {33457, "lateral-trim"},
        {33458, "lateral-select"},
        {33530, "lateral-reverse"},
        {33529, "strings-to-pipes"},
        {33496, "pipe-view-params"},
        {33463, "pipe-defaults"},
        {33523, "pipe-lock"},
        {33464, "pipe-selected-constraints"},
        {33465, "pipe-all-constraints"},
        {33462, "pipe-profile"},
        {33466, "pipe-recalculate-all"},
        {33491, "pipe-catchment"},
        {33492, "pipe-diameter"},
        {33528, "pipe-design-surface"},
        {33494, "pipe-report"},
        {33495, "fitting-report"},
        {33497, "pipe-pdf-report"},
        {33467, "pipe-csv-report"},
        {32902, "combined-pdf-report"},
        {33460, "combined-csv-report"},
        {33439, "planar-report"},
        {32777, "point-report"},
        {32778, "point-csv"},
        {32779, "elevation-report"},
        {32780, "elevation-csv"},
        {32798, "cut-fill-report"},
        {32799, "cut-fill-csv"},
        {32815, "field-edge-list"},
        {32803, "elevation-plot"},
        {32812, "section-plot"},
        {32859, "gridded-heights-plot"},
        {57650, "window-cascade"},
        {33474, "window-tile-horizontal"},
        {57652, "window-tile-vertical"},
        {33427, "layout-save"},
        {36001, "key-enter"},
        {36002, "key-dot"},
        {36003, "key-minus"},
        {36005, "key-0"},
        {36006, "key-1"},
        {36007, "key-2"},
        {36008, "key-3"},
        {36009, "key-4"},
        {36010, "key-5"},
        {36011, "key-6"},
        {36012, "key-7"},
        {36013, "key-8"},
        {36014, "key-9"},
        {57608, "quick-print"},
    };
    // Each button made costs one pass over the table, and the tabs are made anew on every call of
    // JobForm or NoJobForm.
    for (const auto& i : kIcons)
        if (i.id == id) return i.icon;
    // Null is not an error here but the sign for ImageFor to use the name that the button brought
    // along.
    return nullptr;
}

// Settles the icon name of a button. Button 32863 brings list-add, but the table has
// link-points-add for that id, so the result is the prefix followed by link-points-add. Button
// 33401 has no row in the table, so its input-keyboard comes back as it stands.
std::string ImageFor(int id, const char* image)
{
    // The program's own picture where it has one; else the theme's icon.
    if (const char* icon = DomainIcon(id)) return std::string(kProgramIconPrefix) + icon;
    // The test is needed because making a std::string from a null pointer is undefined. An empty
    // result means that neither the table nor the caller had a picture.
    return image ? std::string(image) : std::string();
}

// Makes a plain command button. The image is only the fallback for ImageFor: an empty string in
// the tabs below leans on a row in DomainIcon, and each button written that way has one. A new
// button with an empty image and no row would end up with an empty icon name.
Element Btn(int id, const char* label, const char* image)
{
    Element e;
    e.kind = ElementKind::Button;
    e.id = id;
    e.label = label;
    e.image = ImageFor(id, image);
    return e;
}

// Makes a button that opens a menu. The entries are put into the element right here, so whoever
// reads the tab finds them in place and needs no lookup of its own; the menu's number is kept
// beside them. The id serves the icon lookup as with a plain button.
Element MenuBtn(int id, const char* label, const char* image, int menu)
{
    Element e;
    e.kind = ElementKind::MenuButton;
    e.id = id;
    e.label = label;
    e.image = ImageFor(id, image);
    e.menuResource = menu;
    // A number without a case in MenuResource leaves this list empty and raises no error.
    // CommandIds then finds nothing under the button, since it passes over a menu button's own id.
    e.menu = MenuResource(menu);
    return e;
}

// Makes a combo box, which is given a kind and an id and nothing else; its label and image keep
// their defaults. ImageFor is not asked, so a row in the icon table for such an id would not reach
// the element.
Element Combo(int id)
{
    Element e;
    e.kind = ElementKind::ComboBox;
    e.id = id;
    return e;
}

// Makes a command entry without children. The empty third member matters: AddEntries takes an
// entry with a filled submenu for a popup and ignores that entry's own id.
MenuEntry Entry(int id, const char* label)
{
    return MenuEntry{id, label, {}};
}
// A separator is an entry with nothing filled in. Its id of 0 keeps it out of CommandIds, so 0
// cannot serve as the id of a real command.
MenuEntry Separator()
{
    return MenuEntry{};
}

// The short File tab, used by NoJobForm. Its four buttons are repeated in JobFileCategory with the
// same ids, labels and icons, so a change to one of them belongs in both functions.
Category NoJobFileCategory()
{
    // The braces fill Category by position, so the order of the values must be kept. The pair of
    // numbers after the title does not identify a tab: 155 and 156 serve both File tabs, 160 and
    // 161 serve five tabs from Options to Help, and 370 and 369 serve both Drain and Banks.
    return Category{"&File",
                    155,
                    156,
                    {
                        Panel{"File",
                              {
                                  Btn(57600, "New", "document-new"),
                                  Btn(57601, "Open", "document-open"),
                                  Btn(33381, "Close", "window-close"),
                                  Btn(57665, "Exit", "application-exit"),
                              }},
                    }};
}

// The full File tab, used by JobForm: the short tab's buttons with saving, archiving, printing and
// the units added. Save, Save As, Print and Preview also stand in ApplicationMenu under the same
// ids, so either place names the same command. The icon names are kept separately there, so a new
// picture for one of these has to be set in both.
Category JobFileCategory()
{
    return Category{"&File",
                    155,
                    156,
                    {
                        Panel{"File",
                              {
                                  Btn(57600, "New", "document-new"),
                                  Btn(57601, "Open", "document-open"),
                                  Btn(33381, "Close", "window-close"),
                                  Btn(32874, "QRV", "send-to"),
                                  Btn(57603, "Save", "document-save"),
                                  Btn(57604, "Save As", "document-save-as"),
                                  Btn(32954, "Archive", "package-x-generic"),
                                  Btn(32955, "Restore", "document-revert"),
                                  Btn(57665, "Exit", "application-exit"),
                              }},
                        Panel{"Print",
                              {
                                  Btn(32797, "Params", "document-properties"),
                                  Btn(33441, "Plot Window", ""),
                                  Btn(57609, "Preview", "document-print-preview"),
                                  Btn(57606, "Setup", "document-page-setup"),
                                  Btn(57607, "Print", "document-print"),
                              }},
                        Panel{"Units",
                              {
                                  Btn(32808, "Meters", ""),
                                  Btn(32809, "Feet", ""),
                                  Btn(32878, "Survey Feet", ""),
                                  Btn(33436, "Geoid", ""),
                              }},
                    }};
}

// Only NoJobForm uses this tab, so the three display modes and the virtual keyboard button are not
// on the ribbon that JobForm builds. To offer them there as well, the tab has to be named in
// JobForm too.
Category OptionsCategory()
{
    return Category{"Options",
                    160,
                    161,
                    {
                        Panel{"Display Mode",
                              {
                                  Btn(33376, "Desktop", ""),
                                  Btn(33377, "Tablet", ""),
                                  Btn(33378, "Tablet Small", ""),
                              }},
                        Panel{"Virtual Keyboard",
                              {
                                  Btn(33401, "Keyboard", "input-keyboard"),
                              }},
                    }};
}

// All image arguments are empty on this tab, so each picture depends on a row in the icon table.
// The labels are short and several return on the Export tab for another command: DRW is 33488 here
// and 33489 there. Wire a command by its id and not by its words.
Category ImportCategory()
{
    return Category{"Import",
                    352,
                    351,
                    {
                        Panel{"Import",
                              {
                                  Btn(32856, "LandXML", ""),
                                  Btn(33527, "KML", ""),
                                  Btn(32951, "LAS", ""),
                                  Btn(33370, "ESRI Shape", ""),
                                  Btn(33374, "Variable Ascii", ""),
                                  Btn(33367, "Croplane", ""),
                                  Btn(33399, "Croplane Multi", ""),
                                  Btn(33409, "Optisurface AGD", ""),
                                  Btn(33386, "Ditch Assist", ""),
                              }},
                        Panel{"AMW",
                              {
                                  Btn(33408, "AMW AGS", ""),
                                  Btn(33368, "AMW NEZ", ""),
                                  Btn(33369, "SBG Ascii", ""),
                              }},
                        Panel{"Geologic",
                              {
                                  Btn(33484, "PLN", ""),
                                  Btn(33488, "DRW", ""),
                              }},
                        Panel{"Trimble",
                              {
                                  Btn(33371, "Multiplane (text)", ""),
                                  Btn(33440, "Trimble XML", ""),
                                  Btn(33373, "Trimble (gps)", ""),
                                  Btn(33443, "Trimble TTM", ""),
                                  Btn(33476, "Trimble SVD", ""),
                                  Btn(33477, "Trimble SVL", ""),
                              }},
                        Panel{"Topcon",
                              {
                                  Btn(33423, "PT3", ""),
                                  Btn(33422, "TN3", ""),
                                  Btn(33425, "GC3", ""),
                                  Btn(33426, "LN3", ""),
                                  Btn(33424, "AG3", ""),
                              }},
                    }};
}

// The panel title is part of what a label says here. The shape export is 33469 under Pipes and
// 33478 under Drains, and the 2D one under Export is 33479. Bitmap brings image-x-generic, but
// 32942 has the row export-bitmap, so the theme name would count only if that row went away.
Category ExportCategory()
{
    return Category{"Export",
                    354,
                    353,
                    {
                        Panel{"Export",
                              {
                                  Btn(32822, "Croplane", ""),
                                  Btn(32849, "Google Earth", ""),
                                  Btn(32914, "AGD", ""),
                                  Btn(32952, "Shape File (Smart Level)", ""),
                                  Btn(33385, "Ditch Assist", ""),
                                  Btn(33479, "2D ESRI Shape", ""),
                              }},
                        Panel{"Topcon",
                              {
                                  Btn(33428, "CIVIL", ""),
                                  Btn(33468, "AG3", ""),
                              }},
                        Panel{"Trimble",
                              {
                                  Btn(32950, "Trimble Multiplane", ""),
                                  Btn(32871, "Trimble Machine", ""),
                              }},
                        Panel{"AMW Geologic",
                              {
                                  Btn(32880, "FBG", ""),
                                  Btn(32942, "Bitmap", "image-x-generic"),
                                  Btn(33489, "DRW", ""),
                              }},
                        Panel{"Pipes",
                              {
                                  Btn(33469, "ESRI Shape", ""),
                                  Btn(33470, "Trimble XML", ""),
                                  Btn(33485, "Geologic PLN", ""),
                                  Btn(33499, "Geologic DRW", ""),
                              }},
                        Panel{"Drains",
                              {
                                  Btn(33478, "ESRI Shape", ""),
                              }},
                    }};
}

// Two buttons read Serial Port: 32805 under Options and 33442 under Serial Output. They are
// separate commands with separate pictures, gps-serial and gps-serial-output. Apart from 33442,
// the ids of this tab also stand in the GPS popup of PlanMenu, so a changed id has to be changed
// in both tables.
Category GpsCategory()
{
    return Category{"GPS",
                    356,
                    355,
                    {
                        Panel{"Options",
                              {
                                  Btn(32852, "Utilities", ""),
                                  Btn(133, "Options", ""),
                                  Btn(32805, "Serial Port", ""),
                                  Btn(33188, "Reset Local", ""),
                              }},
                        Panel{"Pickup",
                              {
                                  Btn(132, "Start Stop", ""),
                                  Btn(134, "Add Point", ""),
                                  Btn(32941, "Set Code", ""),
                              }},
                        Panel{"Output",
                              {
                                  Btn(135, "Cut/Fill", ""),
                                  Btn(136, "Stakeout", ""),
                                  Btn(32933, "Stakeout Line", ""),
                              }},
                        Panel{"Serial Output",
                              {
                                  Btn(33442, "Serial Port", ""),
                                  Btn(32881, "Height,Depth", ""),
                              }},
                    }};
}

// Add, Remove and Remove All under Points On Links bring theme icons, yet all three have rows in
// the icon table, such as link-points-add for 32863. The theme names are therefore fallbacks:
// taking out a row brings the theme icon back with no other change.
Category FieldsCategory()
{
    return Category{"Fields",
                    358,
                    357,
                    {
                        Panel{"Parallel",
                              {
                                  Btn(32868, "Parallel Sections", ""),
                                  Btn(33486, "Pivot Sections", ""),
                              }},
                        Panel{"Boundarys",
                              {
                                  Btn(32771, "Field Edge", ""),
                                  Btn(32772, "Add Field", ""),
                                  Btn(32813, "Redefine", ""),
                              }},
                        Panel{"Toggle Links",
                              {
                                  Btn(33487, "Select All", ""),
                                  Btn(32835, "Smoothing", ""),
                                  Btn(32877, "Hinge", ""),
                              }},
                        Panel{"Points On Links",
                              {
                                  Btn(33403, "Grid", ""),
                                  Btn(32863, "Add", "list-add"),
                                  Btn(32866, "Remove", "list-remove"),
                                  Btn(33437, "Remove All", "edit-clear-all"),
                              }},
                        Panel{"Extra",
                              {
                                  Btn(32823, "Sections to Strings", ""),
                                  Btn(33446, "Strings to Links", ""),
                                  Btn(33420, "Defaults", ""),
                              }},
                    }};
}

// Holds the one combo box of the ribbon, 33364, which the default quick-access list names as well.
// The two Zoom buttons are the ones here that show theme icons, because 32801 and 32891 have no
// row in the icon table. Heights is used for three commands: 32782 under View, 32788 under Edge
// and 32790 under Grid.
Category ViewCategory()
{
    return Category{"View",
                    360,
                    359,
                    {
                        Panel{"Surfaces",
                              {
                                  Combo(33364),
                              }},
                        Panel{"Zoom",
                              {
                                  Btn(32801, "Extents", "zoom-fit-best"),
                                  Btn(32891, "Window", "zoom-in"),
                              }},
                        Panel{"View",
                              {
                                  Btn(32826, "Points", ""),
                                  Btn(32781, "Point Numbers", ""),
                                  Btn(32782, "Heights", ""),
                                  Btn(32783, "Design Heights", ""),
                                  Btn(32784, "Difference Heights", ""),
                                  Btn(32926, "Codes", ""),
                                  Btn(32927, "Descriptions", ""),
                                  Btn(33490, "Strings", ""),
                                  Btn(32785, "Triangles", ""),
                                  Btn(32786, "Contours", ""),
                                  Btn(32935, "Tributaries", ""),
                                  Btn(33498, "Catch ments", ""),
                                  Btn(32925, "Drains", ""),
                                  Btn(33493, "Pipes", ""),
                                  Btn(33435, "Image", "image-x-generic"),
                              }},
                        Panel{"Text Size",
                              {
                                  Btn(32946, "Small", ""),
                                  Btn(32947, "Medium", ""),
                                  Btn(32948, "Large", ""),
                              }},
                        Panel{"Tributary",
                              {
                                  Btn(32943, "Calculate", ""),
                              }},
                        Panel{"Edge",
                              {
                                  Btn(32788, "Heights", ""),
                              }},
                        Panel{"Grid",
                              {
                                  Btn(32789, "Cut/Fill", ""),
                                  Btn(32790, "Heights", ""),
                                  Btn(33438, "Full Screen", ""),
                              }},
                    }};
}

// Five grading commands have a button here. The Grading popup of PlanMenu lists further ones, and
// none of the ids written as numbers in that popup is repeated on this tab, so look in both places
// when searching for a grading command.
Category GradingCategory()
{
    return Category{"Grading",
                    362,
                    361,
                    {
                        Panel{"Grading",
                              {
                                  Btn(32845, "Get Least Squares", ""),
                                  Btn(32847, "Grid Based", ""),
                                  Btn(32875, "Triangle Based", ""),
                              }},
                        Panel{"Smoothing",
                              {
                                  Btn(33444, "Link", ""),
                              }},
                        Panel{"Ponding",
                              {
                                  Btn(33445, "Fill Ponds", ""),
                              }},
                    }};
}

// Edit Model is a menu button: 33354 is its own id, which also finds its picture, and 314 is the
// number of the menu that MenuResource fills in. CommandIds takes the entries of that menu and not
// 33354. Surface Parameters and Surface Colors are in the default quick-access list too, under the
// same ids.
Category ContourCategory()
{
    return Category{"Contour",
                    364,
                    363,
                    {
                        Panel{"Contour",
                              {
                                  Btn(32792, "Surface Parameters", ""),
                                  Btn(33384, "Surface Colors", ""),
                                  Btn(32794, "Form Model", ""),
                                  MenuBtn(33354, "Edit Model", "", 314),
                                  Btn(33240, "Form Contours", ""),
                                  Btn(32860, "Auto Create", ""),
                              }},
                    }};
}

// Drain and Outlet in the Section panel are commands of their own, 33449 with the picture
// section-drain and 33475 with section-outlet. They are not shortcuts to the tabs with similar
// names, and no other tab uses these ids.
Category MeasureCategory()
{
    return Category{"Measure",
                    366,
                    365,
                    {
                        Panel{"Measure",
                              {
                                  Btn(32884, "Length Grade", ""),
                                  Btn(32885, "Area Volume", ""),
                              }},
                        Panel{"Section",
                              {
                                  Btn(33233, "Define Section", ""),
                                  Btn(33449, "Drain", ""),
                                  Btn(33475, "Outlet", ""),
                                  Btn(33234, "Display", ""),
                              }},
                        Panel{"Position",
                              {
                                  Btn(33471, "East North", ""),
                                  Btn(33472, "Dec LatLon", ""),
                                  Btn(33473, "DMS LatLon", ""),
                              }},
                    }};
}

// Two panels are titled Tools, one with 32894 and one with 32931, so a panel title is no key even
// within one tab. Under Transformations, 32956 and 32957 are the two directions of one conversion;
// exchanging the ids would leave the labels right and make each button send the opposite command.
Category ToolsCategory()
{
    return Category{"Tools",
                    368,
                    367,
                    {
                        Panel{"Tools",
                              {
                                  Btn(32894, "Boundary Offset", ""),
                              }},
                        Panel{"Data Thinning",
                              {
                                  Btn(32895, "Simple", ""),
                                  Btn(32934, "Closest Point", ""),
                              }},
                        Panel{"Transformations",
                              {
                                  Btn(32857, "3D Transformations", ""),
                                  Btn(32956, "Trimble to UTM", ""),
                                  Btn(32957, "UTM to Trimble", ""),
                                  Btn(33531, "State to UTM", ""),
                                  Btn(32872, "Local Translate", ""),
                                  Btn(33461, "Local Transform", ""),
                                  Btn(33448, "Swiss to UTM", ""),
                              }},
                        Panel{"Grid",
                              {
                                  Btn(32932, "Points On Grid", ""),
                              }},
                        Panel{"Tools",
                              {
                                  Btn(32931, "Nat To Dsn", ""),
                              }},
                        Panel{"Add",
                              {
                                  Btn(33526, "Lat Long", ""),
                                  Btn(32913, "Point Constraint", ""),
                                  Btn(32882, "Bench Mark", ""),
                                  Btn(32908, "Pivot Point", ""),
                                  Btn(33429, "Background", "image-x-generic"),
                              }},
                        Panel{"Special Grid",
                              {
                                  Btn(32906, "Grid Along", ""),
                                  Btn(32909, "Circular Grid", ""),
                              }},
                        Panel{"Remove",
                              {
                                  Btn(32944, "Sections Links", ""),
                              }},
                    }};
}

// The labels lean on the panel titles: Insert is 33416 under Stop and 33417 under Outlet. Grid is
// 33418 here, while the button called Grid on the Fields tab is 33403.
Category OutletsCategory()
{
    return Category{"Outlets",
                    371,
                    372,
                    {
                        Panel{"Stop",
                              {
                                  Btn(33416, "Insert", ""),
                              }},
                        Panel{"Tributary",
                              {
                                  Btn(33525, "Selected Tributary", ""),
                              }},
                        Panel{"Outlet",
                              {
                                  Btn(33417, "Insert", ""),
                                  Btn(33419, "Insert Node", ""),
                                  Btn(33418, "Grid", ""),
                                  Btn(33481, "UnGrid", ""),
                                  Btn(33482, "Grid All", ""),
                                  Btn(33419, "Parameters", ""),
                              }},
                    }};
}

// Create Links is the one button here that shows a theme icon, since 33380 has no row in the icon
// table. Merging and its reverse each come for one drain and for all of them: 32920 and 33459
// merge, 32921 and 33415 unmerge. Insert Stop, 33411, is shared with the Banks tab.
Category DrainCategory()
{
    return Category{"Drain",
                    370,
                    369,
                    {
                        Panel{"Drain",
                              {
                                  Btn(32897, "Insert Drain", ""),
                                  Btn(33383, "Insert Node", ""),
                                  Btn(33391, "Auto Drain", ""),
                              }},
                        Panel{"Tributarys",
                              {
                                  Btn(33524, "Select", ""),
                              }},
                        Panel{"Stop Bank",
                              {
                                  Btn(33411, "Insert Stop", ""),
                              }},
                        Panel{"Design",
                              {
                                  Btn(32919, "Properties", ""),
                                  Btn(32916, "Profile", ""),
                                  Btn(32917, "Sections", ""),
                                  Btn(32918, "Recalculate", ""),
                                  Btn(33447, "Recalculate All", ""),
                              }},
                        Panel{"Report",
                              {
                                  Btn(32930, "Volumes", ""),
                              }},
                        Panel{"Merge",
                              {
                                  Btn(33380, "Create Links", "insert-link"),
                                  Btn(32920, "Merge Drain", ""),
                                  Btn(33459, "Merge All", ""),
                                  Btn(32921, "Unmerge Drain", ""),
                                  Btn(33415, "Unmerge All", ""),
                              }},
                        Panel{"Tables",
                              {
                                  Btn(33402, "Align Table", ""),
                                  Btn(32949, "Waterway Spreadsheet", ""),
                              }},
                    }};
}

// Insert Stop sends 33411, the same command as the Stop Bank panel of the Drain tab, so both show
// one picture and CommandIds holds the id once. The Insert button under Stop on the Outlets tab is
// another command, 33416.
Category BanksCategory()
{
    return Category{"Banks",
                    370,
                    369,
                    {
                        Panel{"Banks",
                              {
                                  Btn(33410, "Insert Align", ""),
                                  Btn(33411, "Insert Stop", ""),
                                  Btn(33412, "Calculate", ""),
                                  Btn(33379, "Insert Contour", ""),
                              }},
                    }};
}

// Three buttons of the Design panel are menu buttons, and their last argument is a menu number,
// not a command. 33518 looks like the command ids around it, but it is the case in MenuResource
// for the selected constraints, and 439 is the case for all constraints. Exchanging the two would
// show nearly the same words in the menus and send other ids. Copy, 33456, has no row in the icon
// table and so shows edit-copy from the theme.
Category PipesCategory()
{
    return Category{"Pipes",
                    373,
                    374,
                    {
                        Panel{"Pipes",
                              {
                                  Btn(33453, "Insert Main", ""),
                                  Btn(33454, "Insert SubMain", ""),
                                  Btn(33455, "Insert Lateral", ""),
                              }},
                        Panel{"Laterals",
                              {
                                  Btn(33456, "Copy", "edit-copy"),
                                  Btn(33457, "Trim", ""),
                                  Btn(33458, "Select", ""),
                                  Btn(33530, "Reverse", ""),
                              }},
                        Panel{"Convert",
                              {
                                  Btn(33529, "Strings", ""),
                              }},
                        Panel{"View",
                              {
                                  Btn(33496, "Params", ""),
                              }},
                        Panel{"Design",
                              {
                                  Btn(33463, "Defaults", ""),
                                  MenuBtn(33523, "Lock", "", 440),
                                  MenuBtn(33464, "Set Selected Constraints", "", 33518),
                                  MenuBtn(33465, "Set All Constraints", "", 439),
                                  Btn(33462, "Profile", ""),
                                  Btn(33466, "Recalculate All", ""),
                                  Btn(33491, "Catchment", ""),
                                  Btn(33492, "Calc Diameter", ""),
                              }},
                        Panel{"Surfaces",
                              {
                                  Btn(33528, "Dsn Surface", ""),
                              }},
                        Panel{"Reports",
                              {
                                  Btn(33494, "Pipes", ""),
                                  Btn(33495, "Fittings", ""),
                                  Btn(33497, "PDF Report", ""),
                                  Btn(33467, "CSV Report", ""),
                              }},
                    }};
}

// Holds the reports and plots but not the previews: 32804, 32811 and 32858 stand in the Reports
// popup of PlanMenu. The ids that both places share are the same commands under shorter labels
// here; 32777 reads Point Report on the tab and names its format in the popup.
Category ReportsCategory()
{
    return Category{"Reports",
                    160,
                    161,
                    {
                        Panel{"Combined",
                              {
                                  Btn(32902, "PDF", ""),
                                  Btn(33460, "CSV report", ""),
                                  Btn(33439, "Planar", ""),
                              }},
                        Panel{"Grading",
                              {
                                  Btn(32777, "Point Report", ""),
                                  Btn(32778, "Point CSV", ""),
                                  Btn(32779, "Elevation Report", ""),
                                  Btn(32780, "Elevation CSV", ""),
                                  Btn(32798, "Cut Fill Report", ""),
                                  Btn(32799, "Cut Fill CSV", ""),
                                  Btn(32815, "Field Edge List", ""),
                              }},
                        Panel{"Plots",
                              {
                                  Btn(32803, "Elevation Plot", ""),
                                  Btn(32812, "Section Plot", ""),
                                  Btn(32859, "Gridded Heights", ""),
                              }},
                    }};
}

// Both Layout buttons bring a theme icon, but only Reset shows it: 33421 has no row in the icon
// table, while 33427 finds layout-save. That keeps this Save apart from the Save of the File tab,
// 57603, which shows document-save.
Category WindowCategory()
{
    return Category{"Window",
                    160,
                    161,
                    {
                        Panel{"Window",
                              {
                                  Btn(57650, "Cascade", ""),
                                  Btn(33474, "Tile Horizontal", ""),
                                  Btn(57652, "Tile Vertical", ""),
                              }},
                        Panel{"Layout",
                              {
                                  Btn(33421, "Reset", "view-refresh"),
                                  Btn(33427, "Save", "document-save"),
                              }},
                    }};
}

// Puts a small keyboard on a tab, in three panels with the same title. The digit d sends 36005 +
// d, so 0 is 36005, 7 is 36012 and 9 is 36014; the icon rows from key-0 to key-9 follow the same
// run, and a shift in one must be made in the other. Escape and BS have no rows and show
// process-stop and edit-clear from the theme.
Category KeyboardCategory()
{
    return Category{"Keyboard",
                    160,
                    161,
                    {
                        Panel{"Keyboard",
                              {
                                  Btn(36000, "Escape", "process-stop"),
                                  Btn(36001, "Enter", ""),
                                  Btn(36015, "BS", "edit-clear"),
                              }},
                        Panel{"Keyboard",
                              {
                                  Btn(36002, "Dot", ""),
                                  Btn(36003, "Minus", ""),
                              }},
                        Panel{"Keyboard",
                              {
                                  Btn(36005, "0", ""),
                                  Btn(36006, "1", ""),
                                  Btn(36007, "2", ""),
                                  Btn(36008, "3", ""),
                                  Btn(36009, "4", ""),
                                  Btn(36010, "5", ""),
                                  Btn(36011, "6", ""),
                                  Btn(36012, "7", ""),
                                  Btn(36013, "8", ""),
                                  Btn(36014, "9", ""),
                              }},
                    }};
}

// The one tab that both forms share, so a button added here appears with and without a job.
// Neither id has a row in the icon table, and both buttons show the theme icon they bring.
Category HelpCategory()
{
    return Category{"Help",
                    160,
                    161,
                    {
                        Panel{"Help",
                              {
                                  Btn(57664, "About", "help-about"),
                                  Btn(32911, "Help", "help-browser"),
                              }},

                    }};
}

}  // namespace

// Gives the entries of a drop-down menu by its number. MenuBtn calls it while a tab is being made,
// with the numbers 314, 440, 33518 and 439, one case each. The list is made anew for each call and
// returned by value, so the caller owns it and may change it freely.
std::vector<MenuEntry> MenuResource(int number)
{
    switch (number) {
    case 314:
        // The first entry has id 0 because it is a popup and sends nothing itself; its one child
        // carries the id. The separators split the list into selecting and editing triangles, work
        // on whole surfaces, and points.
        return {
            // The sub-menu's entry sends Select Drain Triangles, the command its
            // words name (never Close, 33381).
            MenuEntry{0, "Select Single Triangle", {Entry(33413, "Select Drain Triangles")}},
            Entry(33169, "Select Triangle by Intersecting Line"),
            Entry(33032, "Select Triangle by Polygon"),
            Entry(33540, "Select Triangles Not In Section"),  // not 33378, "Tablet Small"
            Entry(33413, "Select Drain Triangles"),
            Entry(33033, "Clear Selection"),
            Entry(33034, "Delete Selected Triangles"),
            Entry(33035, "Swap Triangle Sides"),
            Entry(33036, "Add Triangles"),
            Separator(),
            Entry(32853, "Copy Triangles from Surface To Surface"),
            Entry(32912, "Cull Edge Triangles"),
            Separator(),
            Entry(33407, "Points Table"),
            Entry(33406, "Points Select Polygon"),
        };
    case 440:
        // The entries come in two pairs, first for the selection and then for all. Their ids end
        // just before 33523, the id of the button that opens this menu, which is not an entry
        // itself.
        return {
            Entry(33519, "Lock Selected"),
            Entry(33520, "Unlock Selected"),
            Entry(33521, "Lock All"),
            Entry(33522, "Unlock All"),
        };
    case 33518:
        // The labels are the same as in case 439, so the id is all that tells the two menus'
        // entries apart. Each id here is nine above its twin there: 33510 and 33501 for the
        // minimum grade, 33517 and 33508 for the offset. 33512 is left out here just as 33503 is
        // left out there.
        return {
            Entry(33509, "Set All"),           Entry(33510, "Set All Min Grade"),
            Entry(33511, "Set All Max Grade"), Entry(33513, "Set All Min Depth"),
            Entry(33514, "Set All Depth"),     Entry(33515, "Set All Max Depth"),
            Entry(33516, "Set All Smoothing"), Entry(33517, "Set All Offset"),
        };
    case 439:
        // Has one entry more than the menu for the selection: 33396 sets the catchment width. It
        // lies outside the run from 33500 to 33508 and has no twin in case 33518, so the distance
        // of nine between the menus does not hold for it.
        return {
            Entry(33500, "Set All"),
            Entry(33501, "Set All Min Grade"),
            Entry(33502, "Set All Max Grade"),
            Entry(33504, "Set All Min Depth"),
            Entry(33505, "Set All Depth"),
            Entry(33506, "Set All Max Depth"),
            Entry(33507, "Set All Smoothing"),
            Entry(33508, "Set All Offset"),
            Entry(33396, "Set All Catchment Width"),
        };
    default:
        // An unknown number is answered with an empty list, so a forgotten case shows up only as a
        // button whose menu has no entries.
        return {};
    }
}

// The ribbon of three tabs for the time without a job. Every call makes the tabs again, with a
// search of the icon table for each button, so a caller that needs them repeatedly does better to
// keep the result.
std::vector<Category> NoJobForm()
{
    return {NoJobFileCategory(), OptionsCategory(), HelpCategory()};
}

// The ribbon of a job, with the tabs in the order of this list. A new tab function has no effect
// until it is named here or in NoJobForm. The File tab is the long one, and Options is not part of
// this form.
std::vector<Category> JobForm()
{
    // Each tab is made first and then copied into the vector, because the elements of an
    // initializer list are constant and cannot be moved from.
    return {JobFileCategory(),  ImportCategory(), ExportCategory(),  GpsCategory(),
            FieldsCategory(),   ViewCategory(),   GradingCategory(), ContourCategory(),
            MeasureCategory(),  ToolsCategory(),  OutletsCategory(), DrainCategory(),
            BanksCategory(),    PipesCategory(),  ReportsCategory(), WindowCategory(),
            KeyboardCategory(), HelpCategory()};
}

// Unlike the tabs, this table is made once, on the first call, and handed out by reference for the
// rest of the run. Its icon names are used as written and do not pass through ImageFor, so a new
// row in the icon table changes a ribbon button but not an item here.
const std::vector<AppMenuItem>& ApplicationMenu()
{
    // Print, 57607, stands twice: once as a main item and again as the first of three rows under
    // the caption. The caption and those three rows carry 1 where the others carry 0, and only the
    // three rows carry true, so a row added under the caption needs both values. The caption and
    // the recent files send nothing and have id 0.
    static const std::vector<AppMenuItem> menu = {
        {AppMenuKind::Item, 57600, "&New", "document-new", 0, false},
        {AppMenuKind::Item, 57601, "&Open...", "document-open", 0, false},
        {AppMenuKind::Item, 57603, "&Save", "document-save", 0, false},
        {AppMenuKind::Item, 57604, "Save &As...", "document-save-as", 0, false},
        {AppMenuKind::Item, 57607, "&Print", "document-print", 0, false},
        {AppMenuKind::Caption, 0, "Preview and print the document", "", 1, false},
        {AppMenuKind::Item, 57607, "Print", "document-print", 1, true},
        {AppMenuKind::Item, 57608, "Quick Print", "brantlow-quick-print", 1, true},
        {AppMenuKind::Item, 57609, "Print Preview", "document-print-preview", 1, true},
        {AppMenuKind::RecentFiles, 0, "Recent Documents", "", 0, false},
        {AppMenuKind::BottomButton, 32883, "Options", "preferences-system", 0, false},
        {AppMenuKind::BottomButton, 57665, "Exit", "application-exit", 0, false},
    };
    return menu;
}

// The toolbar content of a job when no usable list is stored; LoadJobQuickAccess falls back to it
// for a stored length under six. The four zeros are separators and split 22 commands into groups
// of 3, 3, 12, 2 and 2. With 26 entries in all, the list is long enough for StoreQuickAccess to
// keep it unchanged.
std::vector<int> DefaultQuickAccess()
{
    // Each id other than 0 also stands on a tab of JobForm, so the toolbar offers nothing that the
    // ribbon lacks. 33364 is the surface combo box and not a button, so the toolbar has to cope
    // with both kinds.
    return {57600, 57601, 57665, 0,     33364, 32792, 33384, 0, 32826, 32781, 32782, 32783, 32784,
            32926, 32927, 32785, 32786, 32935, 32925, 33435, 0, 32801, 32891, 0,     32884, 32885};
}

// New, Open and Exit, all three taken from the short File tab. With three entries the list is
// under the six that StoreQuickAccess asks for, so it could not replace a stored job toolbar even
// if the test for the shown ribbon were passed.
std::vector<int> NoJobQuickAccess()
{
    return {57600, 57601, 57665};
}

namespace {
// Adds the command ids of a menu to the set and calls itself for each sub-menu, whatever the
// depth. The set is only added to and never cleared, so one set can collect from many menus.
void AddEntries(std::set<int>& ids, const std::vector<MenuEntry>& entries)
{
    for (const MenuEntry& e : entries) {
        // The submenu is tested before the id, so an entry with children counts as a popup and its
        // own id is dropped, even one other than 0. In menu 314 the first entry has id 0 and one
        // child, and the call one level down puts in 33413. An entry with neither children nor an
        // id is a separator and adds nothing.
        if (!e.submenu.empty())
            AddEntries(ids, e.submenu);
        else if (e.id != 0)
            ids.insert(e.id);
    }
}
}  // namespace

// Gathers the ids found on the ribbon and in the application menu, each once and in rising order,
// since std::set sorts them and drops repeats. The plan menu and the quick-access lists are not
// walked, so an id that stands only there, such as 33171 in the GPS popup, is missing from the
// result.
std::set<int> CommandIds()
{
    std::set<int> ids;
    // Both forms have to be walked because neither contains the other: the Options tab is in the
    // one without a job, and most tabs are in the other. Ids found in both, such as 57600 for New,
    // fall together in the set. A list that Form returns by value lives until its loop ends, so
    // the references to tabs, panels and elements stay valid inside.
    for (bool job : {false, true})
        for (const Category& c : Form(job))
            for (const Panel& p : c.panels)
                for (const Element& e : p.elements) {
                    // A menu button counts only as the way to its menu: Lock adds 33519 to 33522
                    // but not its own 33523. Buttons and the combo box add their id without a test
                    // for 0, which works because none of them is made with id 0 in the tabs above;
                    // a button given 0 would put a 0 into the set.
                    if (e.kind == ElementKind::MenuButton)
                        AddEntries(ids, e.menu);
                    else
                        ids.insert(e.id);
                }
    // Quick Print, 57608, and Options, 32883, stand on no tab, so this loop is what brings them
    // in. The test keeps out the caption and the recent files row, whose id is 0.
    for (const AppMenuItem& item : ApplicationMenu())
        if (item.id != 0) ids.insert(item.id);
    return ids;
}

// Enlarges a font height by the factor 1.4 in display mode 1 and 1.2 in mode 2. Any other mode, 0
// and unknown numbers included, gives the height back unchanged, so the caller need not check the
// mode first.
int ScaleFontHeight(int height, int displayMode)
{
    switch (displayMode) {
    case 1:
        // The product comes before the division because 14 / 10 alone is 1 in whole numbers and
        // would cancel the enlargement. The division drops the fraction: a height of 11 gives 154
        // / 10 = 15. Negative heights are cut toward zero as well, so -11 gives -15.
        return height * 14 / 10;
    case 2:
        // The same order of steps turns 11 into 132 / 10 = 13. Very small heights may not grow at
        // all, as 4 gives 48 / 10 = 4.
        return height * 12 / 10;
    default:
        return height;
    }
}

}  // namespace shell
