#pragma once

#include <QGuiApplication>

#include <memory>

namespace documents {

// PDF rendering needs a QGuiApplication (fonts come from the platform integration). A program
// without a window, like the batch tool, keeps one of these alive while it renders: it makes a
// QGuiApplication on the "offscreen" platform, which needs no display and finds the installed
// fonts through fontconfig (the "minimal" platform finds none). When an application object
// exists already it does nothing.
class HeadlessGui {
public:
    HeadlessGui();
    ~HeadlessGui();
    HeadlessGui(const HeadlessGui &) = delete;
    HeadlessGui &operator=(const HeadlessGui &) = delete;

private:
    int argc_ = 1;
    char programName_[24] = "sponsorenlauf-batch";
    char *argv_[2] = {programName_, nullptr};
    std::unique_ptr<QGuiApplication> application_;
};

} // namespace documents
