// A name typed into a save dialog keeps its case and gets its extension once.
#include <gtest/gtest.h>

#include "core/Text.h"

namespace {

TEST(TypedFileName, KeepsTheCaseAndAddsTheExtensionOnce)
{
    struct Case {
        const char* typed;
        const char* extension;
        const char* path;
    };
    // An extension already typed is matched whatever its case and replaced by the given spelling,
    // so JOBC.QRVDAT becomes JOBC.qrvdat. Blanks around the name go but the one inside My Field
    // stays, and v1.2 plan keeps its dot because its ending is not the extension asked for. An
    // empty result means that no name is left: blanks only, a bare folder, or nothing but the
    // extension.
    const Case cases[] = {
        {"/home/u/jobA", ".qrvdat", "/home/u/jobA.qrvdat"},
        {"/home/u/jobA.qrvdat", ".qrvdat", "/home/u/jobA.qrvdat"},
        {"/home/u/jobb.qrvdat", ".qrvdat", "/home/u/jobb.qrvdat"},
        {"/home/u/JOBC.QRVDAT", ".qrvdat", "/home/u/JOBC.qrvdat"},
        {"/home/u/.qrvdat", ".qrvdat", ""},
        {"  /home/u/My Field  ", ".qrvdat", "/home/u/My Field.qrvdat"},
        {"/home/u/v1.2 plan", ".qrvdat", "/home/u/v1.2 plan.qrvdat"},
        {"/home/u/points.csv", ".csv", "/home/u/points.csv"},
        {"/home/u/jobA_2d", ".shp", "/home/u/jobA_2d.shp"},
        {"relative", ".pdf", "relative.pdf"},
        {"   ", ".qrvdat", ""},
        {"/home/u/", ".qrvdat", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::TypedFileName(c.typed, c.extension), c.path) << c.typed;
}

TEST(TypedFileName, TakesOffTheOtherKindsOfTheSameDialog)
{
    // The listed extension comes off before .csv goes on, so the result is not field.kml.csv.
    EXPECT_EQ(core::TypedFileName("/j/field.kml", ".csv", {".kml", ".rtf"}), "/j/field.csv");
    EXPECT_EQ(core::TypedFileName("/j/field.RTF", ".csv", {".kml", ".rtf"}), "/j/field.csv");
    EXPECT_EQ(core::TypedFileName("/j/field.csv", ".csv", {".kml", ".rtf"}), "/j/field.csv");
    EXPECT_EQ(core::TypedFileName("/j/.kml", ".csv", {".kml"}), "");
    // Only a matching ending is cut, in either case.
    EXPECT_EQ(core::WithoutExtension("/j/jobA_2d.SHP", ".shp"), "/j/jobA_2d");
    EXPECT_EQ(core::WithoutExtension("/j/jobA_2d", ".shp"), "/j/jobA_2d");
}

}  // namespace
