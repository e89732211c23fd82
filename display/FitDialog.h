#pragma once

#include "display/FitPlot.h"

#include <QDialog>

class QLabel;
class QPushButton;

// Shows a fit before it is used: the picture, the worst deviation and its input; Apply or Cancel.
class FitDialog : public QDialog {
    Q_OBJECT
public:
    // worstDeviation and worstInput in %, as the fit gives them; fileName: the measured data's.
    FitDialog(const FitPlot::Data &data, double worstDeviation, double worstInput,
              const QString &fileName, QWidget *parent = nullptr);

    FitPlot *plot() const { return m_plot; }
    QLabel *figure() const { return m_figure; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    FitPlot *m_plot = nullptr;
    QLabel *m_figure = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_cancel = nullptr;
};
