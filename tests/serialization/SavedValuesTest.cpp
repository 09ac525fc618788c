// What a patch keeps comes back from its document: every text, holding
// every byte from 0x01 to 0xFF, byte for byte in a document that the schema
// accepts; every number as a finite number that the reader takes.

#include "ReaderFixture.h"

#include "model/parameters/Parameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace zentor::test
{
namespace
{

// Returns 255 bytes in ascending order, 0x01 first and 0xFF last; zero is left out. The text holds
// the quote, ampersand and angle brackets that XML gives a meaning, line breaks and control bytes,
// and with its bytes from 0x80 on it is not valid UTF-8.
std::string everyByte()
{
    std::string bytes;
    // The counter is an int because an unsigned char can never exceed 0xFF: it would wrap from 255
    // to 0 and the loop would not end.
    for (int b = 0x01; b <= 0xFF; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

class SavedValues : public ReaderTest
{
};

// A round trip: build, save, validate, drop the first patch, load, compare field by field, then
// save once more and compare the two documents whole.
TEST_F(SavedValues, EveryByteOfEveryTextComesBack)
{
    const std::string bytes = everyByte();
    const std::string path = "/media/" + bytes + ".wav";
    TrunelGroup* root = makeGroup("UID_1", "Root " + bytes);
    root->setAuthor(bytes);
    root->setDisplayPath(bytes);
    TrunelGroup* inner = makeGroup("UID_3", "Inner", root, 1, 0);
    inner->setTypeId("com.zentor.groups." + bytes);
    auto* module = add<PatchModule>(*root, "UID_2", bytes);
    // Set before addPreset, so that the preset takes this text as its value of parameter 1, which
    // is compared after the load.
    module->parameter(1)->setValue(bytes);
    // The bytes serve as key and as value, so the lookup after the load needs the key back exactly
    // before it can yield the value.
    module->setCustomData(bytes, bytes);
    module->addPreset(false, false);
    module->renamePreset(0, bytes);
    mediaPool.paths = {path};
    mediaPool.results[path] = MediaLoaded;
    oscClient.targets[1] = {bytes, "127.0.0.1", 9000, {"UID_2"}};

    const std::string saved = savePatch(*root);
    std::string report;
    ASSERT_TRUE(validates(folder.path() + "/saved.trunel", &report)) << report;
    // One element a line: no raw line break or control byte is left.
    for (const std::string& line : linesOf(saved))
        for (const char c : line)
            ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\t') << line;

    // The pool, the client and the roots are emptied so that what the checks find came from the
    // document. With the old target still in place, a count of one target would prove nothing.
    mediaPool.paths.clear();
    oscClient.targets.clear();
    roots.clear();
    TrunelGroup* back = load(folder.path() + "/saved.trunel");
    ASSERT_NE(back, nullptr) << log.text();
    // The load queues renames, so they have to be applied before any name is compared.
    applyRenames();
    EXPECT_EQ(back->getName(), "Root " + bytes);
    EXPECT_EQ(back->getAuthor(), bytes);
    EXPECT_EQ(back->getDisplayPath(), bytes);
    auto* innerBack = dynamic_cast<TrunelGroup*>(back->findTrunel("UID_3"));
    ASSERT_NE(innerBack, nullptr);
    EXPECT_EQ(innerBack->getTypeId(), "com.zentor.groups." + bytes);
    Trunel* moduleBack = back->findTrunel("UID_2");
    ASSERT_NE(moduleBack, nullptr);
    EXPECT_EQ(moduleBack->getName(), bytes);
    EXPECT_EQ(moduleBack->getParameter(1)->getTextValue(), bytes);
    EXPECT_EQ(moduleBack->getCustomData(bytes), bytes);
    ASSERT_EQ(moduleBack->getPresets().size(), 1u);
    EXPECT_EQ(moduleBack->getPresets()[0]->name, bytes);
    EXPECT_EQ(moduleBack->getPresets()[0]->values.at(1).textValue, bytes);
    // The whole list is compared: one request, for the exact path, and no second one.
    EXPECT_EQ(mediaPool.loadRequests, std::vector<std::string>{path});
    ASSERT_EQ(oscClient.targets.size(), 1u);
    EXPECT_EQ(oscClient.targets.begin()->second.name, bytes);

    // Saved again, the document is the same.
    EXPECT_EQ(savePatch(*back), saved);
}

// A number that is not finite, wherever it stands, is written as a finite
// one that the reader reads without a complaint.
TEST_F(SavedValues, NoNumberIsWrittenThatTheReaderRefuses)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    TrunelGroup* root = makeGroup("UID_1", "Root");
    root->setZoom(infinity);
    auto* module = add<PatchModule>(*root, "UID_2", "Gain");
    // A geometry of 1e308 is an infinite float.
    constexpr float huge = std::numeric_limits<float>::infinity();
    // The first three fields are infinity, minus infinity and not a number; the fourth, 60, is an
    // ordinary value beside them.
    module->addGeometry({huge, -huge, std::numeric_limits<float>::quiet_NaN(), 60.0f});
    module->setWindowRect({huge, 0.0f, 10.0f, 10.0f});
    module->parameter(0)->setValue(infinity);
    module->parameter(0)->setUserMin(-infinity);
    module->parameter(0)->setUserMax(nan);
    module->parameter(0)->setMutationFactor(infinity);
    module->addPreset(false, false);
    // Written into the preset after it was made, so these values are not finite whatever addPreset
    // took over from the parameter.
    module->getPresets()[0]->values.at(0).doubleValue = -infinity;
    module->getPresets()[0]->values.at(0).mutationFactor = nan;
    auto* other = add<PatchModule>(*root, "UID_3", "Other");
    other->parameter(0)->setValue(nan);

    const std::string saved = savePatch(*root);
    std::string lower = saved;
    // Lower case, so that spellings such as INF or NaN are found too.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // Each word is searched as a whole attribute value or a whole element text, so a text that
    // merely contains it, such as "Info", does not match. The signed forms need their own entries,
    // because "-inf" in quotes does not contain "inf" in quotes.
    for (const char* word : {"inf", "-inf", "nan", "-nan"})
        for (const std::string& value : {"\"" + std::string(word) + "\"", ">" + std::string(word) + "<"})
            EXPECT_EQ(lower.find(value), std::string::npos) << value << " in\n" << saved;

    // Emptied so that the complaints searched for below can only come from the load.
    log.clear();
    roots.clear();
    TrunelGroup* back = load(folder.path() + "/saved.trunel");
    ASSERT_NE(back, nullptr) << log.text();
    for (const char* complaint :
         {"ZStringToDouble", "decoding error", "XML mutationFactor", "can't read", "Failed to setParameter"})
        EXPECT_EQ(log.text().find(complaint), std::string::npos) << complaint << "\n" << log.text();
    EXPECT_TRUE(std::isfinite(back->getZoom()));
    Trunel* gain = back->findTrunel("UID_2");
    ASSERT_NE(gain, nullptr);
    ASSERT_EQ(gain->getGeometries().size(), 1u);
    const Geometry box = gain->getGeometries()[0];
    for (const float field : {box.x, box.y, box.w, gain->getWindowRect().x})
        EXPECT_TRUE(std::isfinite(field)) << field;
    double value = 0.0;
    // The read must succeed, or the check after it would pass on the initial 0.0.
    ASSERT_TRUE(gain->getParameter(0)->getValue(value));
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_TRUE(std::isfinite(gain->getParameter(0)->getUserMin()));
    EXPECT_TRUE(std::isfinite(gain->getParameter(0)->getUserMax()));
    EXPECT_TRUE(std::isfinite(gain->getParameter(0)->getMutationFactor()));
    ASSERT_EQ(gain->getPresets().size(), 1u);
    EXPECT_TRUE(std::isfinite(gain->getPresets()[0]->values.at(0).doubleValue));
    EXPECT_TRUE(std::isfinite(gain->getPresets()[0]->values.at(0).mutationFactor));
}

} // namespace
} // namespace zentor::test
