#pragma once

#include "documentdata/documenttexts.h"
#include "documents/certificates.h"
#include "documents/letters.h"

#include <vector>

// A small event whose documents the tests read back and docs/ shows: a runner without a name,
// one without laps, a capped pledge, two sponsors called "Oma", a letter long enough for two
// pages and names too long for one line.
namespace samples {

documents::DocumentTexts Texts();
std::vector<documents::CertificateEntry> Certificates();
std::vector<documents::SponsorLetter> Letters();

// The 60 pledges of the two-page letter: runner N ran N laps at 0,50 € each.
constexpr int kBakeryPledges = 60;

} // namespace samples
