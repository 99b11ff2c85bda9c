#include "FuzzTargets.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct TReplay {
    const char* target; // folder name under the corpus and the kept inputs
    void (*body)(std::string_view);
};

void PrintTo(const TReplay& replay, std::ostream* out) { *out << replay.target; }

class ReplayFuzzInputs : public ::testing::TestWithParam<TReplay> {};

// A broken property aborts the process inside the body; the file being
// replayed is named first so that the log shows which one it was.
TEST_P(ReplayFuzzInputs, EveryKeptInputPasses)
{
    const TReplay replay = GetParam();
    int replayed = 0;
    for (const char* root : {KAVORA_FUZZ_CORPUS_DIR, KAVORA_REGRESSION_INPUTS_DIR}) {
        const QDir dir(QString::fromUtf8(root) + '/' + replay.target);
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QByteArray bytes = file.readAll();
            std::fprintf(stderr, "replaying %s\n", qPrintable(file.fileName()));
            replay.body(std::string_view(bytes.constData(), size_t(bytes.size())));
            ++replayed;
        }
    }
    // The seeds are committed: an empty replay means the folders moved.
    EXPECT_GT(replayed, 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, ReplayFuzzInputs,
                         ::testing::Values(TReplay{"directory_file", FuzzDirectoryFile},
                                           TReplay{"extract_field", FuzzExtractField},
                                           TReplay{"text_decoding", FuzzTextDecoding},
                                           TReplay{"section_scan", FuzzSectionScan}, TReplay{"playlist", FuzzPlaylist},
                                           TReplay{"content_decoding", FuzzContentDecoding}),
                         [](const auto& testCase) { return std::string(testCase.param.target); });

} // namespace
