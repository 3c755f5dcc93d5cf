/*
 * Opens dialogs and message boxes modal to their own window only, and shows such a message box
 * until it is answered.
 */
#include "common/windowmodal.h"

#include <QDialog>

void makeWindowModal(QDialog *dialog)
{
    dialog->setWindowModality(Qt::WindowModal);
}

void showWindowModalMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    makeWindowModal(&box);
    box.exec();
}
