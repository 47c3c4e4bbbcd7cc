// Writes the sample documents, for the pictures in docs/: render_samples CERTIFICATES.pdf LETTERS.pdf
#include "documents/headless.h"
#include "output/textfile.h"
#include "platform/errors.h"
#include "samples.h"

#include <cstdio>

int main(int argc, char **argv)
{
    // Status 2 stands for wrong usage and 1 for a document that could not be made; the
    // missing-font test expects exactly 1.
    if (argc != 3) {
        std::fputs("usage: render_samples CERTIFICATES.pdf LETTERS.pdf\n", stderr);
        return 2;
    }
    try {
        const documents::HeadlessGui gui;
        // Both documents are rendered and staged before the first commit, so an AppError while the
        // letters are rendered reaches the handler with neither file committed.
        output::StagedFile certificates(documents::RenderCertificates(samples::Certificates(), samples::Texts()),
                                        QString::fromLocal8Bit(argv[1]));
        output::StagedFile letters(documents::RenderSponsorLetters(samples::Letters(), samples::Texts()),
                                   QString::fromLocal8Bit(argv[2]));
        certificates.commit();
        letters.commit();
    } catch (const platform::AppError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
