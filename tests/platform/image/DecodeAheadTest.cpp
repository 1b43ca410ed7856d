#include "platform/image/DecodeAhead.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ImageTestUtil.h"
#include "platform/os/WorkerPool.h"
#include "support/TempDir.h"

namespace {

using img::DecodeError;

// While pictures are decoded ahead, every DecodeFile answers what reading the
// file answers: the same pixels, the same failure, for a file listed twice,
// asked for more often than listed, not listed, or asked for out of order; and
// after the DecodeAhead ends, the files are read as ever.
TEST(DecodeAhead, AnswersWhatReadingTheFileAnswers) {
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) {
        const imgtest::Pixels px = imgtest::MakeNoise(7 + i, 5, 4, static_cast<uint32_t>(i + 1));
        files.push_back(dir / ("p" + std::to_string(i) + (i % 2 ? ".png" : ".tga")));
        ASSERT_TRUE(i % 2 ? tk::WritePng(files.back(), px.View())
                          : tk::WriteTga(files.back(), px.View()));
    }
    std::ofstream(dir / "damaged.png") << "\x89PNG\r\n\x1a\n not a picture";
    files.push_back(dir / "damaged.png");
    files.push_back(dir / "missing.png");

    std::vector<img::Image> read(files.size());
    std::vector<DecodeError> readResults(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        readResults[i] = img::DecodeFile(files[i], read[i]);
    ASSERT_EQ(readResults[0], DecodeError::None);
    ASSERT_NE(readResults[files.size() - 2], DecodeError::None);
    ASSERT_EQ(readResults.back(), DecodeError::Open);

    struct Case {
        uint32_t threads;
        std::vector<size_t> listed, asked; // indices into files
    };
    const std::vector<Case> cases = {
        {1, {0, 1, 2}, {0, 1, 2}},
        {4,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {11, 3, 0, 10, 1, 2, 9, 4, 8, 5, 7, 6}},
        {3, {5, 5, 12, 13, 2}, {5, 13, 5, 5, 7, 12, 2, 2}},
        {2, {0, 1, 2, 3, 4, 5, 6, 7}, {7}}, // most never asked for
    };
    for (const Case& c : cases) {
        os::WorkerPool pool(c.threads);
        {
            const img::DecodeAhead ahead(pool, [&] {
                std::vector<std::string> listed;
                for (size_t i : c.listed)
                    listed.push_back(files[i]);
                return listed;
            }());
            for (size_t i : c.asked) {
                img::Image im;
                EXPECT_EQ(img::DecodeFile(files[i], im), readResults[i]) << files[i];
                EXPECT_EQ(im.rgba, read[i].rgba) << files[i];
                EXPECT_EQ(im.width, read[i].width) << files[i];
                EXPECT_EQ(im.hasAlpha, read[i].hasAlpha) << files[i];
            }
        }
        img::Image im;
        EXPECT_EQ(img::DecodeFile(files[c.listed[0]], im), readResults[c.listed[0]]);
        EXPECT_EQ(im.rgba, read[c.listed[0]].rgba);
    }
}

} // namespace
