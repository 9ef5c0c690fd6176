// The message bar as a screen reader reads it: an alert named with the message it shows (the
// bridge announces an alert when it appears and when its name changes).
#include "ui/message_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

using namespace pellara;

TEST(MessageBarAccessible, TheBarIsAnAlertNamedWithItsMessage)
{
    QWidget window;
    window.resize(600, 400);
    MessageBar bar;
    MessageBarView view(&window, bar);
    window.show();
    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
    EXPECT_TRUE(alert->state().invisible);
    bar.show(QStringLiteral("2 itens copiados."));
    EXPECT_FALSE(alert->state().invisible);
    EXPECT_EQ(alert->text(QAccessible::Name), QStringLiteral("2 itens copiados."));
    bar.show(QStringLiteral("Desfeito: a.txt"));
    EXPECT_EQ(alert->text(QAccessible::Name), QStringLiteral("Desfeito: a.txt"));
    bar.hide();
    EXPECT_TRUE(alert->state().invisible);
}
