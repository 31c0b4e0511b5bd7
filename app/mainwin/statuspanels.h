#pragma once

#include <QStatusBar>

// A status bar of keyed panels. Every panel springs: the panels share out the bar's width
// equally above their minimum widths. A bar too narrow for the minimums gives each panel its
// share of the minimums, so that every panel can still be seen and clicked. A disabled panel
// shows its text greyed and can still be clicked.
class StatusPanels : public QStatusBar
{
    Q_OBJECT
public:
    explicit StatusPanels(QWidget *parent = nullptr);

    // Minimum width in pixels.
    void AddPanel(const QString &key, int minimumWidth, Qt::Alignment alignment);

    QString PanelText(const QString &key) const;
    void SetPanelText(const QString &key, const QString &text);
    bool PanelEnabled(const QString &key) const;
    void SetPanelEnabled(const QString &key, bool enabled);
    QRect PanelRect(const QString &key) const;
    QStringList PanelKeys() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A click on a panel raises PanelClick and then Click; a click beside the panels Click only.
    void PanelClick(const QString &key);
    void Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Panel {
        QString key;
        QString text;
        int minimumWidth = 0;
        Qt::Alignment alignment;
        bool enabled = true;
    };
    QList<QRect> layoutPanels() const;
    int indexOf(const QString &key) const;

    QList<Panel> m_panels;
};
