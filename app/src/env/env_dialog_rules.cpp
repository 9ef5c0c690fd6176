/*
 * Decides what the variable dialog shows at first and what it hands back. envDialogSave calls
 * envDialogStart again to learn what the value field first held, so both must derive it the same
 * way.
 */
#include "env/env_dialog_rules.h"

#include "platform/shell_quote.h"

namespace pellara {

const QList<std::pair<QString, QString>>& envDialogFiles()
{
    static const QList<std::pair<QString, QString>> files = {
        { QStringLiteral(".zprofile"), QStringLiteral(".zprofile   (ao abrir o terminal, recomendado)") },
        { QStringLiteral(".zshrc"), QStringLiteral(".zshrc   (em todo terminal interativo)") },
        { QStringLiteral(".zshenv"), QStringLiteral(".zshenv   (sempre, até em scripts)") },
    };
    return files;
}

EnvDialogStart envDialogStart(const std::optional<EnvVar>& current)
{
    EnvDialogStart s;
    if (!current) {
        s.title = QStringLiteral("Nova variável");
        s.file = QStringLiteral(".zprofile");
        return s;
    }
    const std::optional<QString> literal = current->literal();
    s.title = QStringLiteral("Editar ") + current->name;
    s.name = current->name;
    // A value with no literal form is shown as its shell text, and raw is set so that saving does
    // not quote it.
    s.value = literal.value_or(current->value);
    s.file = current->file;
    s.raw = !literal;
    s.hide = current->secret();
    return s;
}

std::variant<QString, EnvDialogResult> envDialogSave(const std::optional<EnvVar>& current, const QString& file,
    const QString& nameField, const QString& valueField, bool raw)
{
    const QString name = nameField.trimmed();
    if (!validName(name))
        return QStringLiteral("O nome só pode ter letras, números e _ e não pode começar com número.");
    const QString target = current ? current->file : file;
    // An untouched value goes back exactly as the file has it: an unquoted abc stays abc instead
    // of becoming 'abc'. An existing variable also keeps its own file, whatever `file` says.
    if (current && valueField == envDialogStart(current).value)
        return EnvDialogResult { target, name, current->value };
    return EnvDialogResult { target, name, raw ? valueField : singleQuote(valueField) };
}

} // namespace pellara
