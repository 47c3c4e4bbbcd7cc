#include "batch/warnings.h"

namespace batch {

QStringList RunWarnings(const Options &options, const session::EventSession &session)
{
    session::Notices notices = session.notices();
    // Outputs that do not read the counts are no reason to question the minimum.
    const bool evaluated =
        !options.summary.isEmpty() || options.settlement.anyOutput() || options.documents.anyOutput();
    if (!evaluated)
        notices.minimumWarning.clear();
    return notices.warningLines();
}

} // namespace batch
