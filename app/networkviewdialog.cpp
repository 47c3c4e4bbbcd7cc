/*
 * Lets the user start and stop a server that shows the standings to browsers on the local network.
 * The address and port fields feed start(), which replaces server_; showState() then derives
 * buttons, link, QR code and timer from whether server_ is set. Figures and title are kept in the
 * dialog, and publish() turns them into JSON for a running server, so they may arrive before or
 * after the start. Whatever changes server_ must call showState() afterwards, or the widgets show
 * the old state.
 */
#include "app/networkviewdialog.h"

#include "app/errordisplay.h"
#include "netview/standingsserver.h"
#include "payments/paymentcode.h"
#include "platform/errors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QNetworkInterface>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

// A module of the code on the screen, and the blank margin a scanner needs around it.
constexpr int ModulePixels = 6;
// Counted in modules, not pixels, so the margin grows with the code: 4 * 6 = 24 pixels on each
// side.
constexpr int QuietModules = 4;

QPixmap codePicture(const QString &text)
{
    // The picture is drawn with one pixel per module and enlarged at the end. A matrix of 25
    // modules gives a side of 25 + 2 * 4 = 33 and a pixmap of 198 by 198 pixels.
    const payments::QrMatrix matrix = payments::EncodeQrCode(text.toUtf8());
    const int side = matrix.size + 2 * QuietModules;
    QImage image(side, side, QImage::Format_Mono);
    // In a mono image this is an index into the colour table set below: 1 is white, 0 is black.
    // Starting from white leaves the margin blank, as the loop writes dark modules only.
    image.fill(1);
    image.setColor(0, qRgb(0, 0, 0));
    image.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < matrix.size; ++y)
        for (int x = 0; x < matrix.size; ++x)
            if (matrix.dark(x, y))
                image.setPixel(x + QuietModules, y + QuietModules, 0);
    // scaled() does not smooth by default, so the modules keep hard edges.
    return QPixmap::fromImage(image.scaled(side * ModulePixels, side * ModulePixels));
}

} // namespace

QList<QHostAddress> NetworkViewDialog::localAddresses()
{
    QList<QHostAddress> addresses;
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !addresses.contains(a))
            addresses.append(a);
    std::stable_partition(addresses.begin(), addresses.end(), [](const QHostAddress &a) { return !a.isLoopback(); });
    return addresses;
}

NetworkViewDialog::NetworkViewDialog(ErrorDisplay &errors, QWidget *parent) : QDialog(parent), errors_(errors)
{
    setWindowTitle(QStringLiteral("Im Netzwerk zeigen"));

    address_ = new QComboBox(this);
    for (const QHostAddress &a : localAddresses())
        address_->addItem(a.toString());
    port_ = new QSpinBox(this);
    port_->setRange(1, 65535);
    port_->setValue(DefaultPort);
    firstNames_ = new QCheckBox(QStringLiteral("Vornamen zeigen (nur mit Einverständnis der Eltern)"), this);
    // A running server gets the standings with or without first names as soon as the box changes,
    // without a restart.
    connect(firstNames_, &QCheckBox::toggled, this, [this] { publish(); });

    auto *explanation = new QLabel(
        QStringLiteral("Handys und Tablets im selben Netz zeigen den Stand im Browser. Ohne Häkchen stehen dort "
                       "nur Startnummern; Nachnamen, Sponsoren und Beträge verlassen das Programm nie."),
        this);
    explanation->setWordWrap(true);
    explanation->setTextFormat(Qt::PlainText);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Adresse:"), address_);
    form->addRow(QStringLiteral("&Port:"), port_);
    form->addRow(firstNames_);

    url_ = new QLabel(this);
    url_->setTextFormat(Qt::PlainText);
    url_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    url_->setAlignment(Qt::AlignCenter);
    QFont big = url_->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    url_->setFont(big);
    code_ = new QLabel(this);
    code_->setAlignment(Qt::AlignCenter);
    devices_ = new QLabel(this);
    devices_->setTextFormat(Qt::PlainText);
    devices_->setAlignment(Qt::AlignCenter);

    start_ = new QPushButton(QStringLiteral("&Starten"), this);
    stop_ = new QPushButton(QStringLiteral("&Beenden"), this);
    auto *close = new QPushButton(QStringLiteral("Schließen"), this);
    connect(start_, &QPushButton::clicked, this, &NetworkViewDialog::startFromFields);
    connect(stop_, &QPushButton::clicked, this, &NetworkViewDialog::stop);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(stop_);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(form);
    layout->addWidget(url_);
    layout->addWidget(code_);
    layout->addWidget(devices_);
    layout->addLayout(buttons);

    devicesTimer_ = new QTimer(this);
    devicesTimer_->setInterval(DevicesRefreshMs);
    connect(devicesTimer_, &QTimer::timeout, this, &NetworkViewDialog::showDevices);
    // Needs every widget and the timer above, so it comes last; server_ is still null, which gives
    // the switched-off view.
    showState();
}

// Defined here because the header only declares StandingsService, and unique_ptr needs the
// complete type to delete it.
NetworkViewDialog::~NetworkViewDialog() = default;

void NetworkViewDialog::startFromFields()
{
    // Both the check below and start() report failure by throwing, so they run inside RunHandler.
    RunHandler(errors_, [this] {
        const QHostAddress address(address_->currentText());
        if (address.isNull())
            throw platform::AppError(
                QStringLiteral("Der Rechner hat keine IPv4-Adresse, unter der er zu erreichen ist."));
        start(address, quint16(port_->value()));
    });
}

void NetworkViewDialog::start(const QHostAddress &address, quint16 port)
{
    // The old server goes first so that it no longer holds its port when the same one is asked for
    // again. If the new start fails, nothing is serving.
    server_.reset();
    QString why;
    server_ = netview::StandingsService::start(address, port, &why);
    if (!server_) {
        // Widgets and listeners learn of the stop before the throw, since nothing after it runs.
        showState();
        Q_EMIT servingChanged(false);
        throw platform::AppError(QStringLiteral("Die Anzeige im Netzwerk kann nicht unter %1:%2 starten: %3")
                                     .arg(address.toString())
                                     .arg(port)
                                     .arg(why));
    }
    // The new server gets the standings before the link and code are shown.
    publish();
    // findText() gives -1 for an address that is not in the list; the field then keeps its choice,
    // while the link comes from the server.
    const int shown = address_->findText(address.toString());
    if (shown >= 0)
        address_->setCurrentIndex(shown);
    port_->setValue(server_->port());
    showState();
    Q_EMIT servingChanged(true);
}

void NetworkViewDialog::stop()
{
    if (!server_)
        return;
    server_.reset();
    showState();
    Q_EMIT servingChanged(false);
}

QString NetworkViewDialog::url() const
{
    return server_ ? server_->url() : QString();
}

void NetworkViewDialog::setStandings(const sponsoring::AudienceFigures &figures, const QString &title)
{
    // Kept even while nothing is serving, so that a later start() or a change of the box can
    // publish them.
    figures_ = figures;
    title_ = title;
    publish();
}

void NetworkViewDialog::setFirstNames(bool on)
{
    // Publishes through the toggled signal, which fires only when the value changes.
    firstNames_->setChecked(on);
}

bool NetworkViewDialog::firstNames() const
{
    return firstNames_->isChecked();
}

void NetworkViewDialog::publish()
{
    if (server_)
        server_->setStandings(sponsoring::StandingsJson(figures_, title_, firstNames_->isChecked()));
}

void NetworkViewDialog::showState()
{
    const bool serving = server_ != nullptr;
    address_->setEnabled(!serving);
    port_->setEnabled(!serving);
    start_->setEnabled(!serving && address_->count() > 0);
    stop_->setEnabled(serving);
    url_->setText(serving ? server_->url() : QStringLiteral("Die Anzeige im Netzwerk ist aus."));
    code_->setPixmap(serving ? codePicture(server_->url()) : QPixmap());
    code_->setVisible(serving);
    devices_->setVisible(serving);
    if (serving) {
        devicesTimer_->start();
        // Fills the label at once instead of after the first interval of 2000 ms.
        showDevices();
    } else {
        devicesTimer_->stop();
    }
}

void NetworkViewDialog::showDevices()
{
    if (!server_)
        return;
    // Only 1 takes the singular; 0 reads "0 Geräte haben".
    const int n = server_->devicesInLastMinute();
    devices_->setText(n == 1 ? QStringLiteral("1 Gerät hat in der letzten Minute gefragt.")
                             : QStringLiteral("%1 Geräte haben in der letzten Minute gefragt.").arg(n));
}

} // namespace app
