#pragma once
// The program's picture on a window of any size: the largest rectangle of the picture's own aspect
// that fits the window, centred, with black bars on the other sides; pointer positions map between
// the window and the picture the same way; pictures are copied into the rectangle scaled by the
// nearest pixel.
#include <cstdint>
#include <vector>

namespace host {

class Letterbox {
public:
    // Sets the window's and the picture's sizes; true when the rectangle changed.
    bool Fit(int windowW, int windowH, int pictureW, int pictureH);

    // The picture's rectangle on the window.
    int X() const { return x_; }
    int Y() const { return y_; }
    int Width() const { return w_; }
    int Height() const { return h_; }

    // A window position as a position on the picture (points on a bar land on its nearest edge),
    // and back (the middle of the window pixels that show the picture's pixel).
    void ToPicture(int wx, int wy, int& x, int& y) const;
    void ToWindow(int x, int y, int& wx, int& wy) const;

    // Copies a picture of the fitted size into the rectangle of a window-sized 32-bit target.
    void Scale(const uint32_t* from, int fromPitchBytes, uint32_t* into, int intoPitchBytes) const;
    // Paints the bars around the rectangle black.
    void ClearBars(uint32_t* into, int intoPitchBytes) const;

private:
    int windowW_ = 0, windowH_ = 0;
    int pictureW_ = 0, pictureH_ = 0;
    int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
    std::vector<int> columns_; // the picture's column for each column of the rectangle
};

} // namespace host
