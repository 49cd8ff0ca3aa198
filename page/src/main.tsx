import { render } from "preact";
import { App } from "./App";
import { hideBrowser } from "./frame/browser";
import "./styles/theme.css";
import "./styles/controls.css";
import "./styles/frame.css";
import "./styles/views.css";

hideBrowser();
render(<App />, document.body);
