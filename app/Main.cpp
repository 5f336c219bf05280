// Entry point of the game; replaced by WinMain once the application object exists.
int main()
{
    return 0;
}
