#pragma once

#include "sponsoring/audience.h"

#include <QDialog>
#include <QHostAddress>
#include <QList>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace netview {
class StandingsService;
}

namespace app {

class ErrorDisplay;

// "Anzeige → Im Netzwerk zeigen…": serves the view for the audience to phones and tablets on the
// school's network. The organiser picks one of the machine's IPv4 addresses and a port; while it
// serves, the dialog shows the address as text and as a QR code to scan, and how many devices
// asked within the last minute. Start numbers only, unless first names are allowed here. Closing
// the dialog leaves it serving; "Beenden" stops it.
class NetworkViewDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 8080;
    static constexpr int DevicesRefreshMs = 2000;

    NetworkViewDialog(ErrorDisplay &errors, QWidget *parent = nullptr);
    ~NetworkViewDialog() override;

    // The machine's IPv4 addresses in the system's order; the first that is not loopback is the
    // one offered first.
    static QList<QHostAddress> localAddresses();

    // Serving on address and port from now on (a running server stops first); throws
    // platform::AppError when the port cannot be had.
    void start(const QHostAddress &address, quint16 port);
    void stop();
    bool isServing() const { return server_ != nullptr; }
    netview::StandingsService *server() const { return server_.get(); }
    // "http://192.168.1.20:8080/", empty while not serving.
    QString url() const;

    // What the phones get from now on; the title empty: "Sponsorenlauf".
    void setStandings(const sponsoring::AudienceFigures &figures, const QString &title);
    void setFirstNames(bool on);
    bool firstNames() const;

    QComboBox *addressField() const { return address_; }
    QSpinBox *portField() const { return port_; }
    QCheckBox *firstNamesBox() const { return firstNames_; }
    QPushButton *startButton() const { return start_; }
    QPushButton *stopButton() const { return stop_; }
    QLabel *urlLabel() const { return url_; }
    QLabel *codeLabel() const { return code_; }
    QLabel *devicesLabel() const { return devices_; }

Q_SIGNALS:
    void servingChanged(bool serving);

private:
    void startFromFields();
    void publish();
    void showState();
    void showDevices();

    ErrorDisplay &errors_;
    std::unique_ptr<netview::StandingsService> server_;
    sponsoring::AudienceFigures figures_;
    QString title_;
    QComboBox *address_;
    QSpinBox *port_;
    QCheckBox *firstNames_;
    QPushButton *start_;
    QPushButton *stop_;
    QLabel *url_;
    QLabel *code_;
    QLabel *devices_;
    QTimer *devicesTimer_;
};

} // namespace app
