#pragma once
// Reads the next message box as the user sees it while it is open, then
// closes it with one key press, as a person would.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

struct SeenLabel {
    QString text;
    Qt::TextFormat format;
    bool wordWrap;
    int width;
    int height;
    int lineHeight;
};

struct SeenBox {
    bool found = false;
    bool modal = false;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::vector<SeenLabel> labels; // those that show text
    QStringList buttons;
    bool closedByKey = false;
    QString clicked;
    QRect frame;   // the box's outer geometry while it is shown
    QRect screen;  // the free area of its screen
};

class MessageBoxProbe {
public:
    explicit MessageBoxProbe(Qt::Key closeKey) : closeKey_(closeKey)
    {
        // Polls once per pass of the event loop until the box is open.
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(0);
    }

    SeenBox seen;

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer_.stop();
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close(); // some other window: never leave the test waiting on it
            return;
        }
        Read(box);
        Close(box);
    }

    void Read(QMessageBox* box)
    {
        seen.found = true;
        seen.modal = box->windowModality() == Qt::ApplicationModal;
        seen.caption = box->windowTitle();
        seen.icon = box->icon();
        for (const QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                seen.labels.push_back({label->text(), label->textFormat(), label->wordWrap(),
                                       label->width(), label->height(),
                                       label->fontMetrics().lineSpacing()});
        for (const QAbstractButton* button : box->buttons())
            seen.buttons << button->text();
        seen.frame = box->frameGeometry();
        seen.screen = box->screen()->availableGeometry();
    }

    void Close(QMessageBox* box)
    {
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClick(target, closeKey_);
        seen.closedByKey = !box->isVisible();
        if (const QAbstractButton* clicked = box->clickedButton())
            seen.clicked = clicked->text();
        if (box->isVisible())
            box->done(0);
    }

    Qt::Key closeKey_;
    QTimer timer_;
};
