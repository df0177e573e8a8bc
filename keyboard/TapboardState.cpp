/*
 * Holds the keyboard's layout, shift lock and one client size per layout, loading layout and sizes
 * from the settings once and writing them back as they are updated. A click is hit-tested against
 * the current layout and answered with an action for the window to carry out. Size changes are
 * filed under whichever layout is current, so the layout has to change before the window is
 * resized for it.
 */
#include "keyboard/TapboardState.h"

#include <algorithm>

namespace tapboard {

namespace {

int Side(int value)
{
    return std::clamp(value, kMinSide, kMaxSide);
}

}  // namespace

CTapboardState::CTapboardState(platform::Settings& settings) : m_settings(settings)
{
    m_keypad.width = Side(settings.GetInt(kSizeSection, "KeypadWidth", kDefaultKeypad.width));
    m_keypad.height = Side(settings.GetInt(kSizeSection, "KeypadHeight", kDefaultKeypad.height));
    m_numpad.width = Side(settings.GetInt(kSizeSection, "NumpadWidth", kDefaultNumpad.width));
    m_numpad.height = Side(settings.GetInt(kSizeSection, "NumpadHeight", kDefaultNumpad.height));
    // A stored type other than 1, such as 7 or -1, falls back to the keyboard.
    m_layout = settings.GetInt(kSizeSection, "Type", 0) == 1 ? Layout::NumberPad : Layout::Keyboard;
}

ClientSize CTapboardState::SizeFor(Layout layout) const
{
    return layout == Layout::Keyboard ? m_keypad : m_numpad;
}

CTapboardState::Click CTapboardState::OnClick(int width, int height, int x, int y)
{
    const KeyHit hit = HitTest(m_layout, width, height, x, y);
    // The number pad has no shift: any click on it ends the lock.
    if (m_layout == Layout::NumberPad) m_shift = false;
    Click click;
    click.label = hit.label;
    switch (hit.kind) {
    case KeyHit::Kind::None:
        break;
    case KeyHit::Kind::Shift:
        m_shift = !m_shift;
        click.action = Click::Action::Repaint;
        break;
    case KeyHit::Kind::Options:
        click.action = Click::Action::ChooseLayout;
        break;
    case KeyHit::Kind::Key:
        click.action = Click::Action::Type;
        // Typing a key does not release the lock; a further Shift click does.
        click.stroke = StrokeFor(hit.label, m_shift);
        break;
    }
    return click;
}

bool CTapboardState::OnLayoutChosen(std::optional<Layout> chosen)
{
    // Cancelling, or choosing the layout already shown, leaves the settings untouched.
    if (!chosen || *chosen == m_layout) return false;
    m_layout = *chosen;
    m_settings.SetInt(kSizeSection, "Type", static_cast<int>(m_layout));
    m_settings.Flush();
    return true;
}

bool CTapboardState::OnSize(int width, int height)
{
    // Empty sizes are refused before clamping; otherwise Side would turn 0 into 20 and store that.
    if (m_initialising || width <= 0 || height <= 0) return false;
    ClientSize& size = m_layout == Layout::Keyboard ? m_keypad : m_numpad;
    size = {Side(width), Side(height)};
    const bool keypad = m_layout == Layout::Keyboard;
    m_settings.SetInt(kSizeSection, keypad ? "KeypadWidth" : "NumpadWidth", size.width);
    m_settings.SetInt(kSizeSection, keypad ? "KeypadHeight" : "NumpadHeight", size.height);
    m_settings.Flush();
    return true;
}

}  // namespace tapboard
