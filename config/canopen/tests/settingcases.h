#pragma once
// The setting page of a sheet's model checked as a table: each case edits the page of a fresh
// model and presses OK. A refused value says its one message, names its field and leaves the
// record as it was; an accepted one says nothing.
#include "extlib/fieldbus/canopenstore.h"
#include "platform/core/prompt.h"

#include <functional>
#include <gtest/gtest.h>
#include <span>

namespace canopentest {

template <class Model>
struct SettingCase {
    const char* what;
    std::function<void(typename Model::Setting&)> edit;
    UINT id;   // 0: accepted
    QString text;
    typename Model::Field focus;
};

// make() gives a fresh model over record.
template <class Model, class Make>
void CheckSettingCases(std::span<const SettingCase<Model>> cases, const CanopenData& record, Make make, CScriptedPrompt& prompt)
{
    const QByteArray stored = canopen::WriteNetwork(record);
    for (const SettingCase<Model>& c : cases) {
        SCOPED_TRACE(c.what);
        prompt.Clear();
        CanopenData target = record;
        Model m = make();
        c.edit(m.SettingPage());
        EXPECT_EQ(m.OnOK(target), c.id == 0);
        EXPECT_EQ(m.FocusField(), c.focus);
        if (c.id) {
            ASSERT_EQ(prompt.Ids(), std::vector<UINT>{c.id});
            EXPECT_EQ(prompt.Records()[0].text, c.text);
            EXPECT_EQ(canopen::WriteNetwork(target), stored) << "a refused OK leaves the record as it was";
        } else {
            EXPECT_TRUE(prompt.Ids().empty());
        }
    }
}

}  // namespace canopentest
