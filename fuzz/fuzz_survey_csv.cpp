// The variable-format ASCII survey reader (CSV and the other point text
// files). The first byte chooses the layout (data type, delimiter, roles), the
// rest is the file.
#include "document/BrantlowDoc.h"
#include "fuzz/FuzzSupport.h"
#include "import/VariableAscii.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace import;
    fuzzsupport::InstallSilentPrompt();
    if (size < 1) return 0;
    static const char* const kRoles[] = {"12345", "1234",     "2345",  "123456D",
                                         "A2341", "12349876", "123BC5"};
    const std::uint8_t choice = data[0];
    VariableAsciiSettings settings;
    // One byte is taken apart by remainders and divisions. With 200, the data type is 200 % 3 = 2,
    // the delimiter is 66 % 5 = 1, the roles are entry 13 % 7 = 6 ("123BC5") and reading starts at
    // row 2, as it does for bytes from 128 up.
    settings.dataType = choice % 3;
    settings.delimiter = (choice / 3) % 5;
    settings.otherCharacter = "|";
    const std::string roles = kRoles[(choice / 15) % 7];
    settings.fieldCount = static_cast<int>(roles.size());
    settings.roles.assign(roles.begin(), roles.end());
    settings.startRow = 1 + (choice >> 7);
    if (settings.dataType == kFixedWidth) {
        settings.columns.clear();
        // Fields are eight characters wide and there is one more column than fields, the last
        // closing the final field: five fields give 1, 9, 17, 25, 33 and then 41.
        for (int i = 0; i < settings.fieldCount; ++i)
            settings.columns.push_back(static_cast<std::int16_t>(1 + 8 * i));
        settings.columns.push_back(static_cast<std::int16_t>(1 + 8 * settings.fieldCount));
    }
    settings.FitRoles();
    settings.FitColumns();

    const std::string path = fuzzsupport::Folder() + "/survey.csv";
    fuzzsupport::WriteFile(path, data + 1, size - 1);
    CBrantlowDoc doc;
    CVariableAsciiImport reader(&doc);
    platform::Prompt& prompt = platform::CurrentPrompt();
    std::vector<std::string> preview;
    CVariableAsciiImport::ReadPreview(path, preview);
    // Both reads use the same reader and document, so the second meets whatever the first left
    // there.
    reader.ReadRecords(path, settings, 1, 0, false, 1, 1, prompt);
    reader.ReadRecords(path, settings, 1, 0, true, 5, 50, prompt);
    return 0;
}
