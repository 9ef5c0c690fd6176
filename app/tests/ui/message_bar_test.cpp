// The message bar as a screen reader reads it: an alert named with the message it shows (the
// bridge announces an alert when it appears and when its name changes).
#include "ui/message_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>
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

TEST(MessageBarAction, AnActionIsAButtonNamedWithItsLabel)
{
    QWidget window;
    window.resize(600, 400);
    MessageBar bar;
    MessageBarView view(&window, bar);
    window.show();
    auto* button = view.findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    bar.show(QStringLiteral("Algo parou."));
    EXPECT_FALSE(button->isVisible());

    int runs = 0;
    bar.show(QStringLiteral("Algo parou."), MessageAction { QStringLiteral("Reiniciar"), [&] { ++runs; } });
    ASSERT_TRUE(button->isVisible());
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->role(), QAccessible::Button);
    EXPECT_EQ(control->text(QAccessible::Name), QStringLiteral("Reiniciar"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(bar.text().isEmpty());
    EXPECT_TRUE(view.text().isEmpty());

    // A later message without an action shows no button.
    bar.show(QStringLiteral("Pronto."));
    EXPECT_FALSE(button->isVisible());
}
