#pragma once

#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

// A dialog or message box belongs to the window that opened it: it is modal to that window alone,
// and the program's other windows (the external window) go on while it is up. QDialog::exec()
// would make a dialog without a modality of its own modal to the whole program.
void makeWindowModal(QDialog *dialog);

// A message box with one OK button, modal to parent's window only (to nothing without a parent),
// shown until it is answered.
void showWindowModalMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text);
