[MainScene]
Count=1
[MainScene1]
Type=TMainVisualObject
Name=Mirror
ProcessOptions=[Render,Animation]
Visual=Mirror
