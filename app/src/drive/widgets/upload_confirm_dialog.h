#pragma once
// "Enviar para a nuvem?": what switching uploads on would send now, asked before it is
// switched on. Accepted only through "Ligar"; closing it otherwise counts as no.

#include "drive/sync/upload_run.h"

#include <QDialog>

namespace pellara::drive {

class UploadConfirmDialog : public QDialog {
    Q_OBJECT
public:
    UploadConfirmDialog(const QList<UploadPlan>& plans, QWidget* parent);
};

} // namespace pellara::drive
