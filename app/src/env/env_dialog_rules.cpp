/*
 * Decides what the variable dialog shows at the start and what it hands back, without touching any
 * file. envDialogStart fills the fields, and envDialogSave calls it again to tell whether the
 * value was edited.
 */
#include "env/env_dialog_rules.h"

#include "env/env_files.h"

namespace pellara {

const EnvDialogFiles& envDialogFiles()
{
    static const EnvDialogFiles files = EnvFiles::fallbackTargets(EnvShell::zsh).dialogFiles;
    return files;
}

EnvDialogStart envDialogStart(const std::optional<EnvVar>& current, const EnvDialogFiles& files)
{
    EnvDialogStart s;
    if (!current) {
        s.title = QStringLiteral("Nova variável");
        s.file = (files.isEmpty() ? envDialogFiles() : files).front().first;
        return s;
    }
    const std::optional<QString> literal = current->literal();
    s.title = QStringLiteral("Editar ") + current->name;
    s.name = current->name;
    // A value without a literal is shown as its shell text, and raw is then set.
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
    // An untouched value goes back exactly as the file has it, keeping its quoting: if "bar" in
    // double quotes has the literal bar, re-quoting the field would change the line. The name may
    // still be new.
    if (current && valueField == envDialogStart(current).value)
        return EnvDialogResult { target, name, current->value };
    return EnvDialogResult { target, name, raw ? valueField : envQuote(EnvFiles::syntaxOf(target), valueField) };
}

} // namespace pellara
