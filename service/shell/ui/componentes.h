#pragma once
// Small builders shared by the window's pages: labels, read-only grids and their rows.

#include <QList>
#include <QString>
#include <QStringList>

class QDateEdit;
class QLabel;
class QStandardItemModel;
class QTableView;
class QWidget;

namespace dravo {

// A date field with its calendar, dd/MM/yyyy, today.
QDateEdit* novoCampoData(const QString& nome, QWidget* parent);
QLabel* novoRotulo(const QString& texto, QWidget* parent, const QString& nome = QString());
// A read-only grid of whole rows over the model.
QTableView* novaGrade(QStandardItemModel* modelo, const QString& nome, QWidget* parent);
// Replaces the model's rows (texts; missing cells empty).
void preencherModelo(QStandardItemModel* modelo, const QList<QStringList>& linhas);

}  // namespace dravo
