import { render } from "preact";
import { App } from "./App";
import "./styles/theme.css";
import "./styles/controls.css";
import "./styles/frame.css";
import "./styles/views.css";

render(<App />, document.body);
