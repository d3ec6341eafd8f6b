/*
 * Limits where a slider takes the mouse and hands its drawing to the look-and-feel. The hit
 * rectangle is worked out from the public fields at each hit test and has no effect on what
 * paint() draws.
 */
#include "editor/controls/MSlider.h"

MSlider::MSlider (const juce::String& name)
{
    setName (name);
}

MSlider::~MSlider() = default;

bool MSlider::hitTest (int x, int y)
{
    // Any mode other than 1, not just 0, leaves the whole bounds active.
    if (hitMode != 1)
        return true;

    // left and top edges inside, right and bottom edges outside
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // At width 200 with hitX 0.25 and hitWidth 0.5, left is 50 and x hits from 50 to 149.
    const auto left = w * hitX;
    const auto top = h * hitY;

    return (float) x >= left && (float) y >= top && (float) x < left + w * hitWidth && (float) y < top + h * hitHeight;
}

void MSlider::paint (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    const auto sliderStyle = getSliderStyle();

    // This style is made of child buttons that paint themselves.
    if (sliderStyle == IncDecButtons)
        return;

    const auto area = lf.getSliderLayout (*this).sliderBounds;

    if (isRotary())
    {
        const auto rotary = getRotaryParameters();

        // The rotary call takes the value as a proportion from 0 to 1, skew included; the linear
        // call below takes positions in pixels.
        lf.drawRotarySlider (g,
                             area.getX(),
                             area.getY(),
                             area.getWidth(),
                             area.getHeight(),
                             (float) valueToProportionOfLength (getValue()),
                             rotary.startAngleRadians,
                             rotary.endAngleRadians,
                             *this);
        return;
    }

    // a single-value slider has no range of its own; the ends of the scale stand in for it
    const auto hasRange = isTwoValue() || isThreeValue();

    lf.drawLinearSlider (g,
                         area.getX(),
                         area.getY(),
                         area.getWidth(),
                         area.getHeight(),
                         getPositionOfValue (getValue()),
                         getPositionOfValue (hasRange ? getMinValue() : getMinimum()),
                         getPositionOfValue (hasRange ? getMaxValue() : getMaximum()),
                         sliderStyle,
                         *this);
}
