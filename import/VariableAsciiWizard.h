// The three steps of the variable-ASCII wizard without their windows: what
// each step's lists show, and the way the steps follow one another. The
// dialogs (import/ui/VariableAsciiDialogs) show these lines; tests compare
// them directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/VariableAscii.h"

namespace import {

enum class WizardStep { Step1, Step2, Step3, Finished, Cancelled };
enum class WizardButton { Cancel, Back, Next, Finish };

// Whether the first field-count roles give an easting and a northing: a
// layout that can be read without Step 3.
bool LayoutComplete(const VariableAsciiSettings& settings);

// The step after pressing a button on a step. Leaving Step 2 forward fits
// the roles (and, for fixed width, the columns) to the field count. Finish
// on Step 1 or 2 ends the wizard when the layout is complete, and goes on
// like Next otherwise.
WizardStep NextWizardStep(WizardStep step, WizardButton button, VariableAsciiSettings& settings);

// Step 1: "Row %ld:  " (from 1) before each preview line.
std::vector<std::string> Step1Preview(const std::vector<std::string>& preview);
// The preview lines from the start row on.
std::vector<std::string> FromStartRow(const std::vector<std::string>& preview, int startRow);
// Step 2, fixed width: the column list ("Field %2d starts in column\t%d" for
// each field, then "Field %2d finishes in column\t%d").
std::vector<std::string> Step2bColumnList(const std::vector<std::int16_t>& columns);
// Step 2, fixed width: the three ruler lines over the preview.
std::vector<std::string> Step2bRulers(const std::vector<std::int16_t>& columns);
// Step 2, fixed width: rulers, then the preview lines from the start row on.
std::vector<std::string> Step2bPreview(const std::vector<std::string>& preview,
                                       const VariableAsciiSettings& s);
// Step 2, one per line: "Field %ld of %d) " before each preview line.
std::vector<std::string> Step2cPreview(const std::vector<std::string>& preview,
                                       const VariableAsciiSettings& s);
// Step 3: "Field %2d\t" and the role's name, one line per field.
std::vector<std::string> Step3FieldList(const VariableAsciiSettings& s);
// Step 3: the role header line joined by the delimiter (three spaces for
// fixed width) and the lines, or the one-per-line role prefixes.
std::vector<std::string> Step3Preview(const std::vector<std::string>& preview,
                                      const VariableAsciiSettings& s);
// Step 3: a role given to the selected field; returns the next selection
// (wrapping to the first field after the last).
int AssignRole(VariableAsciiSettings& s, int selected, char role);

// A first look at a file before the wizard opens, as a spreadsheet's text
// import takes one: the delimiter its first lines share (tab, semicolon,
// comma or spaces), the number of fields of its first data line, a header
// line (a first line of names over lines of numbers) skipped by the start
// row with its names kept, and the roles those names say (Easting from
// "E", "East", "X" ...). A file without a header keeps the usual roles.
void GuessLayout(const std::vector<std::string>& preview, VariableAsciiSettings& s);
// The role a header's name says (Skip for a name it does not know); a
// latitude or longitude name sets `latLong`.
char RoleOfHeaderName(const std::string& name, bool* latLong = nullptr);

// The preview lines from the start row split into the fields the reader
// takes (delimited and fixed-width files), with a heading per field:
// "Field n", the header's name, and with `roles` the field's role.
struct PreviewTable {
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
};
PreviewTable FieldTable(const std::vector<std::string>& preview, const VariableAsciiSettings& s,
                        bool roles);

}  // namespace import
