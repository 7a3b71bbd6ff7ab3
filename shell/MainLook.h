#pragma once
// How the main window looks: the pictures of its tiles and navigation items,
// the program's logo, the background panel behind the child windows, and the
// place the window first takes on the screen.
#include <QIcon>
#include <QMargins>
#include <QMdiArea>
#include <QPixmap>
#include <QRect>
#include <QString>

// The picture of a tile ("PanelStore") or of a navigation item ("biStore"):
// an icon of the icon theme chosen for it, the style's standard icon where
// the theme is missing. Never a null icon, also for a name not in the tables.
QIcon TileIcon(const QString &tile);
QIcon NavItemIcon(const QString &item);

// The program's logo, drawn (no picture file), `size` pixels wide; the
// height follows. With the program title beneath the mark unless `markOnly`.
QPixmap ProgramLogo(int width, const QString &title, bool markOnly = false);

// The main window's first frame rectangle: its design size (1022 x 720,
// frame included as `frame` margins) made to fit the screen's free area
// `available`, and centred there.
QRect MainWindowFrame(const QRect &available, const QMargins &frame);

// `Panel0`: the background behind the child windows. `Image2` is the
// background picture, stretched over the whole panel (none: a plain dark
// gradient); `Image3` the logo, fixed and centred above it.
class TBackgroundPanel : public QMdiArea {
    Q_OBJECT
public:
    explicit TBackgroundPanel(QWidget *parent = nullptr);
    void setPicture(const QPixmap &picture);
    QPixmap picture() const { return m_picture; }
    void setLogo(const QPixmap &logo);
    QPixmap logo() const { return m_logo; }
    // The area asks for no room of its windows: a window larger than the
    // area is scrolled to, and never makes the main window outgrow the
    // screen.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;   // Image2
    QPixmap m_logo;      // Image3
};
