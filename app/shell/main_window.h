#pragma once

#include <QWidget>

// The main window: 805 x 546, borderless.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
};
