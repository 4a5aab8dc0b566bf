# The README's first program in tkinter; Tk takes centimetres too ("1c").
import tkinter

root = tkinter.Tk()
root.title("Hello")
canvas = tkinter.Canvas(root, width="10c", height="4c", background="white")
canvas.pack()
canvas.create_rectangle("1c", "1c", "4c", "3c", fill="blue")
canvas.create_text("7c", "2c", text="Hello!")
root.mainloop()
