/*
 * Runs tables of typed texts through g_ReadNumber and g_ReadInteger and compares the optional each
 * returns with the expected outcome. Blanks around a number and a leading sign are accepted;
 * blanks inside it or characters left over give no value.
 */
#include "platform/core/textnum.h"
#include <gtest/gtest.h>
#include <cmath>

// What the typed-number edits (a monitor's scale and range cells, the motion parameters page, the
// cut wizard's integer field) accept: the whole text as a number, never the number it begins with.
TEST(TypedNumberText, WholeTextIsTheNumberOrNone)
{
    struct Case {
        const char16_t* text;
        bool number;
        double value;
    };
    const Case cases[] = {
        {u"3", true, 3},           {u" 0.1 ", true, 0.1},     {u"-5", true, -5},      {u"+2.5", true, 2.5},
        {u".5e1", true, 5},        {u"12.", true, 12},        {u"1E-3", true, 0.001}, {u"100", true, 100},
        {u"abc", false, 0},        {u"2x", false, 0},         {u"100abc", false, 0},  {u"12.5x", false, 0},
        {u"", false, 0},           {u"  ", false, 0},         {u"1,5", false, 0},     {u"1 2", false, 0},
        {u"1e999", false, 0},      {u"nan", false, 0},        {u"inf", false, 0},     {u"0x10", false, 0},
        {u"\u0663", false, 0},     {u"-", false, 0},          {u".", false, 0},       {u"1e", false, 0},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const std::optional<double> v = g_ReadNumber(text);
        EXPECT_EQ(v.has_value(), c.number) << text.toStdString();
        // A wrong has_value is already reported above; *v must not be read from an empty optional.
        if (v && c.number) {
            EXPECT_DOUBLE_EQ(*v, c.value) << text.toStdString();
        }
    }
}

TEST(TypedNumberText, WholeTextIsTheIntegerOrNone)
{
    struct Case {
        const char16_t* text;
        bool number;
        qint64 value;
    };
    // 1e2 and 1.05 are numbers but not written as integers; the row of nines exceeds qint64, which
    // ends near 9.2e18.
    const Case cases[] = {
        {u"40", true, 40},    {u" 500 ", true, 500},  {u"-7", true, -7},      {u"+8", true, 8},
        {u"1.05", false, 0},  {u"100abc", false, 0},  {u"abc", false, 0},    {u"", false, 0},
        {u"1e2", false, 0},   {u"99999999999999999999", false, 0},           {u"4 0", false, 0},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const std::optional<qint64> v = g_ReadInteger(text);
        EXPECT_EQ(v.has_value(), c.number) << text.toStdString();
        if (v && c.number) {
            EXPECT_EQ(*v, c.value) << text.toStdString();
        }
    }
}
